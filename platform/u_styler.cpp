/*
 * Holds one style value in the application styler and passes it on to the form stylers linked to
 * it. Linking goes through SetAppStyler, which registers the form styler and takes over the
 * application style. The application styler's SetStyle walks the registered list, and each form
 * styler emits Change only on a real change. Both sides hold QPointers, and each destructor clears
 * the other side's link.
 */
#include "platform/u_styler.h"

#include <algorithm>
#include <array>

std::uint8_t StyleFromInt(int value)
{
    // The value is kept modulo 256 through its unsigned form: -1 gives 255, 256 gives 0 and 300
    // gives 44.
    return static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0xFFu);
}

QString StyleName(int style)
{
    static const std::array<const char *, StyleCount> names = {
        "Office 2003 Blue", "Office 2003 Silver",   "Office 2003 Olive", "Office 2003 Classic",
        "Office 2007 Luna", "Office 2007 Obsidian", "WindowsXP",         "Whidbey",
        "Custom",           "Office 2007 Silver"};
    // Styles 10..255 and negative values get an empty name.
    if (style < 0 || style >= StyleCount)
        return QString();
    return QString::fromLatin1(names[static_cast<std::size_t>(style)]);
}

TAdvAppStyler::TAdvAppStyler(QObject *parent) : QObject(parent) {}

TAdvAppStyler::~TAdvAppStyler()
{
    // Form stylers outliving us must not point at a dead application styler.
    const auto stylers = FormStylers();
    // The list is emptied before the links are cleared, so nothing reaches this styler while it is
    // being destroyed.
    FStylers.clear();
    for (TAdvFormStyler *s : stylers)
        s->FAppStyler = nullptr;
}

void TAdvAppStyler::SetStyle(std::uint8_t style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    // A change handler may open or close windows; walk a snapshot and skip the ones gone meanwhile.
    const std::vector<QPointer<TAdvFormStyler>> snapshot = FStylers;
    for (const auto &s : snapshot) {
        // A form styler relinked to another application styler by a change handler is skipped.
        if (s && s->FAppStyler == this)
            s->SetStyle(FStyle);
    }
}

std::vector<TAdvFormStyler *> TAdvAppStyler::FormStylers() const
{
    std::vector<TAdvFormStyler *> result;
    for (const auto &s : FStylers) {
        if (s)
            result.push_back(s.data());
    }
    return result;
}

void TAdvAppStyler::Register(TAdvFormStyler *styler)
{
    // A form styler already in the list is not added again, so it is told of each change only
    // once.
    if (std::find(FStylers.begin(), FStylers.end(), styler) == FStylers.end())
        FStylers.emplace_back(styler);
}

void TAdvAppStyler::Unregister(TAdvFormStyler *styler)
{
    // Also removes entries whose form styler has already been destroyed.
    std::erase_if(FStylers, [styler](const QPointer<TAdvFormStyler> &p) { return !p || p.data() == styler; });
}

TAdvFormStyler::TAdvFormStyler(QObject *parent) : QObject(parent) {}

TAdvFormStyler::~TAdvFormStyler()
{
    if (FAppStyler)
        FAppStyler->Unregister(this);
}

void TAdvFormStyler::SetStyle(std::uint8_t style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    emit Change(this);
}

void TAdvFormStyler::SetAppStyler(TAdvAppStyler *appStyler)
{
    // Relinking to the same application styler neither registers again nor restyles.
    if (appStyler == FAppStyler)
        return;
    if (FAppStyler)
        FAppStyler->Unregister(this);
    FAppStyler = appStyler;
    if (FAppStyler) {
        FAppStyler->Register(this);
        // Taking over the application style emits Change only if it differs from the style held.
        SetStyle(FAppStyler->Style());
    }
}
