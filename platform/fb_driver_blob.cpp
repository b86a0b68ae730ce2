// Blobs: memo texts and binary values, read from and written to the server in segments within the
// statement's transaction; the values they carry are converted in fb_driver_values.cpp.
#include "platform/fb_driver_private.h"

#include <algorithm>

namespace fb_detail
{

namespace
{

// Owns one blob handle; if an error skips Close, the destructor cancels the blob, so a failed read
// or write drops the half-done blob.
class TBlob
{
  public:
    TBlob() = default;
    ~TBlob()
    {
        if (FHandle) {
            TStatus st;
            isc_cancel_blob(st, &FHandle);
        }
    }
    TBlob(const TBlob &) = delete;
    TBlob &operator=(const TBlob &) = delete;
    isc_blob_handle *Handle() { return &FHandle; }
    void Close()
    {
        TStatus st;
        isc_close_blob(st, &FHandle);
        CheckStatus(st);
    }

  private:
    isc_blob_handle FHandle = 0;
};

} // namespace

QByteArray TFbDriver::ReadBlob(TTransaction &tr, ISC_QUAD id)
{
    TStatus st;
    TBlob blob;
    isc_open_blob2(st, &FDb, tr.Handle(), blob.Handle(), &id, 0, nullptr);
    CheckStatus(st);
    QByteArray bytes;
    char buffer[32768];
    for (;;) {
        unsigned short got = 0;
        ISC_STATUS r = isc_get_segment(st, blob.Handle(), &got, sizeof buffer, buffer);
        // A result of isc_segment means the segment was longer than the buffer and the rest comes
        // in the next call; either way the bytes read so far are kept.
        if (r == 0 || r == isc_segment) {
            bytes.append(buffer, got);
            continue;
        }
        if (r == isc_segstr_eof)
            break;
        // Any other result is a failure and is thrown here; the destructor then cancels the blob.
        CheckStatus(st);
        break;
    }
    blob.Close();
    return bytes;
}

ISC_QUAD TFbDriver::WriteBlob(TTransaction &tr, const QByteArray &data)
{
    TStatus st;
    TBlob blob;
    ISC_QUAD id{};
    isc_create_blob2(st, &FDb, tr.Handle(), blob.Handle(), &id, 0, nullptr);
    CheckStatus(st);
    // Writes in pieces of at most 32767 bytes, so 70000 bytes go as 32767, 32767 and 4466; empty
    // data writes no segment and yields an empty blob.
    for (qsizetype offset = 0; offset < data.size(); offset += 32767) {
        unsigned short len = (unsigned short)std::min<qsizetype>(32767, data.size() - offset);
        isc_put_segment(st, blob.Handle(), len, data.constData() + offset);
        CheckStatus(st);
    }
    blob.Close();
    return id;
}

} // namespace fb_detail
