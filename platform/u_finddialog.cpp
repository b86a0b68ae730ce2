/*
 * Builds the find dialog's widgets and layout in the constructor, then lets every getter and
 * setter read or set the matching widget directly, so the widgets themselves hold the dialog's
 * state between uses. Each widget gets an object name, so it can be found with findChild. Pressing
 * "Weitersuchen" reaches FindNextClick, which runs OnFind through Guard when a guard is set.
 * Execute only shows and focuses the dialog; the search itself is left to OnFind.
 */
#include "platform/u_finddialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Suchen"));
    // Modeless, so show() in Execute returns at once and the window being searched stays usable
    // while the dialog is open.
    setModal(false);

    EditFindText = new QLineEdit(this);
    EditFindText->setObjectName(QStringLiteral("FindText"));
    auto *label = new QLabel(QStringLiteral("Suchen &nach:"), this);
    label->setBuddy(EditFindText);

    CheckWholeWord = new QCheckBox(QStringLiteral("Nur &ganzes Wort suchen"), this);
    CheckWholeWord->setObjectName(QStringLiteral("WholeWord"));
    CheckMatchCase = new QCheckBox(QStringLiteral("Groß-/Klein&schreibung beachten"), this);
    CheckMatchCase->setObjectName(QStringLiteral("MatchCase"));

    GroupDirection = new QGroupBox(QStringLiteral("Richtung"), this);
    GroupDirection->setObjectName(QStringLiteral("Direction"));
    DirectionUp = new QRadioButton(QStringLiteral("Nach &oben"), GroupDirection);
    DirectionUp->setObjectName(QStringLiteral("DirectionUp"));
    DirectionDown = new QRadioButton(QStringLiteral("Nach &unten"), GroupDirection);
    DirectionDown->setObjectName(QStringLiteral("DirectionDown"));
    // The radio buttons share a group box and so exclude each other, which is why SetDown only has
    // to check one of them.
    DirectionDown->setChecked(true);
    auto *directionLayout = new QHBoxLayout(GroupDirection);
    directionLayout->addWidget(DirectionUp);
    directionLayout->addWidget(DirectionDown);

    ButtonFindNext = new QPushButton(QStringLiteral("&Weitersuchen"), this);
    ButtonFindNext->setObjectName(QStringLiteral("FindNext"));
    // Enter in the text field searches on, as in every find dialog; the dialog stays open.
    ButtonFindNext->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    ButtonCancel->setObjectName(QStringLiteral("Cancel"));
    // Otherwise Cancel, once focused, would become the default button, and Enter would close the
    // dialog instead of searching on.
    ButtonCancel->setAutoDefault(false);
    connect(ButtonFindNext, &QPushButton::clicked, this, [this] { FindNextClick(); });
    // reject only hides the dialog; the widgets and their contents stay, so the next Execute shows
    // the last text and options.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *textRow = new QHBoxLayout;
    textRow->addWidget(label);
    textRow->addWidget(EditFindText, 1);
    auto *options = new QVBoxLayout;
    options->addWidget(CheckWholeWord);
    options->addWidget(CheckMatchCase);
    auto *optionsRow = new QHBoxLayout;
    optionsRow->addLayout(options);
    optionsRow->addWidget(GroupDirection);
    auto *left = new QVBoxLayout;
    left->addLayout(textRow);
    left->addLayout(optionsRow);
    left->addStretch();
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ButtonFindNext);
    buttons->addWidget(ButtonCancel);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    // Stretch factor 1 gives any extra width to the left column, so the text field widens while
    // the buttons keep their size.
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

// Serves both the first show and a dialog already open: raise and activateWindow bring it forward,
// and selectAll lets new typing replace the last search text.
void TFindDialog::Execute()
{
    show();
    raise();
    activateWindow();
    EditFindText->setFocus();
    EditFindText->selectAll();
}

QString TFindDialog::FindText() const
{
    return EditFindText->text();
}

void TFindDialog::SetFindText(const QString &text)
{
    EditFindText->setText(text);
}

bool TFindDialog::Down() const
{
    return DirectionDown->isChecked();
}

void TFindDialog::SetDown(bool down)
{
    (down ? DirectionDown : DirectionUp)->setChecked(true);
}

bool TFindDialog::MatchCase() const
{
    return CheckMatchCase->isChecked();
}

void TFindDialog::SetMatchCase(bool matchCase)
{
    CheckMatchCase->setChecked(matchCase);
}

bool TFindDialog::WholeWord() const
{
    return CheckWholeWord->isChecked();
}

void TFindDialog::SetWholeWord(bool wholeWord)
{
    CheckWholeWord->setChecked(wholeWord);
}

// Hidden widgets give up their room in the layout; nothing else changes, so a hidden option keeps
// whatever state it was given.
void TFindDialog::SetHideMatchCase(bool hide)
{
    CheckMatchCase->setHidden(hide);
}

void TFindDialog::SetHideWholeWord(bool hide)
{
    CheckWholeWord->setHidden(hide);
}

void TFindDialog::SetHideUpDown(bool hide)
{
    GroupDirection->setHidden(hide);
}

void TFindDialog::FindNextClick()
{
    // Without a handler a press does nothing.
    if (!OnFind)
        return;
    // A copy: the handler may replace OnFind while it runs.
    const std::function<void()> handler = OnFind;
    // The guard receives the copied handler and decides how to run it.
    if (Guard)
        Guard(handler);
    else
        handler();
}
