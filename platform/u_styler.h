#pragma once
// Application-wide style and the per-window styler that follows it.
//
// The application styler holds the style of the whole program; every window owns a form styler
// linked to it. A new application style is handed to the linked form stylers in the order they were
// linked, and a form styler reports a change only when its style really changes, so setting the
// style that is already in force repaints nothing.
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

// The style is held in eight bits. 0..9 have names; 10..255 are valid values without a name.
enum TTMSStyle : std::uint8_t {
    tsOffice2003Blue = 0,
    tsOffice2003Silver = 1,
    tsOffice2003Olive = 2,
    tsOffice2003Classic = 3,
    tsOffice2007Luna = 4,
    tsOffice2007Obsidian = 5,
    tsWindowsXP = 6,
    tsWhidbey = 7,
    tsCustom = 8,
    tsOffice2007Silver = 9,
};

// Number of named styles (0..StyleCount-1).
constexpr int StyleCount = 10;

// Any integer reduced to the eight bits a style is held in (modulo 256, never negative).
std::uint8_t StyleFromInt(int value);

// "Office 2003 Blue" ... for 0..9; empty for the styles without a name.
QString StyleName(int style);

class TAdvFormStyler;

class TAdvAppStyler : public QObject
{
    Q_OBJECT
  public:
    explicit TAdvAppStyler(QObject *parent = nullptr);
    ~TAdvAppStyler() override;

    std::uint8_t Style() const { return FStyle; }
    // Passes a new style on to every linked form styler, in linking order; no-op when unchanged.
    void SetStyle(std::uint8_t style);

    // Linked form stylers, in the order they were linked.
    std::vector<TAdvFormStyler *> FormStylers() const;

  private:
    friend class TAdvFormStyler;
    void Register(TAdvFormStyler *styler);
    void Unregister(TAdvFormStyler *styler);

    std::uint8_t FStyle = 0;
    std::vector<QPointer<TAdvFormStyler>> FStylers;
};

class TAdvFormStyler : public QObject
{
    Q_OBJECT
  public:
    explicit TAdvFormStyler(QObject *parent = nullptr);
    ~TAdvFormStyler() override;

    std::uint8_t Style() const { return FStyle; }
    // Fires Change only when the style differs from the one held.
    void SetStyle(std::uint8_t style);

    TAdvAppStyler *AppStyler() const { return FAppStyler; }
    // Links (registering and taking the application style) or, with nullptr, unlinks.
    void SetAppStyler(TAdvAppStyler *appStyler);

  signals:
    void Change(TAdvFormStyler *sender);

  private:
    friend class TAdvAppStyler;
    std::uint8_t FStyle = 0;
    QPointer<TAdvAppStyler> FAppStyler;
};
