#include "platform/u_cp1252.h"

#include "platform/u_strings.h"

#include <QStringDecoder>
#include <array>
#include <optional>

namespace
{
// 0x80..0x9F. The five bytes Windows leaves undefined (81, 8D, 8F, 90, 9D) map to the C1 control
// of the same value, as Windows' own conversion does, so every byte survives a round trip.
constexpr std::array<char16_t, 32> HighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::optional<char> ToByte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < HighTable.size(); ++i)
        if (HighTable[i] == c)
            return static_cast<char>(0x80 + i);
    return std::nullopt;
}

std::string ErrorText(const QList<char32_t> &characters)
{
    return QStringLiteral("Zeichen ohne Entsprechung in Windows-1252: %1")
        .arg(CharacterNames(characters))
        .toStdString();
}
} // namespace

ECp1252Error::ECp1252Error(const QList<char32_t> &characters)
    : std::runtime_error(ErrorText(characters)), FCharacters(characters)
{
}

QString ComposedForCp1252(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QByteArray ToCp1252(const QString &text)
{
    const QString composed = ComposedForCp1252(text);
    QByteArray out;
    out.reserve(composed.size());
    // Walk by code point, so a character outside the BMP is one character and not two halves.
    for (char32_t c : composed.toUcs4()) {
        const std::optional<char> byte = ToByte(c);
        if (!byte)
            throw ECp1252Error(Cp1252Unmappable(composed));
        out.append(*byte);
    }
    return out;
}

QList<char32_t> Cp1252Unmappable(const QString &text)
{
    QList<char32_t> seen;
    for (char32_t c : ComposedForCp1252(text).toUcs4())
        if (!ToByte(c) && !seen.contains(c))
            seen.append(c);
    return seen;
}

QString FromCp1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        auto u = static_cast<unsigned char>(b);
        out.append(QChar(u >= 0x80 && u < 0xA0 ? HighTable[u - 0x80] : char16_t(u)));
    }
    return out;
}

QString FromUtf8OrCp1252(const QByteArray &bytes, bool *isUtf8)
{
    // Stateless: a sequence cut off at the end is an error, not something kept for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    const bool valid = !utf8.hasError();
    if (isUtf8)
        *isUtf8 = valid;
    return valid ? text : FromCp1252(bytes);
}
