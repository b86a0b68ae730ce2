#pragma once
// Small widgets standing in for the controls the windows are built from. Each one fixes a Qt
// default that differs from how the program's windows must behave.
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTableView>
#include <QWidget>

// Caption text with the "&" markers taken out ("&&" stays a literal "&").
QString StripAccelerator(const QString &caption);

// Turns every CR LF and every lone CR into LF, the only line break QLabel knows.
QString LabelLineBreaks(const QString &text);

// A button worked with the mouse only: Tab passes it by, Enter does not click it (not autoDefault),
// the "&" of its caption makes no Alt shortcut, and a click first takes the focus, so that the
// control being edited hands its text over before the click acts.
class TAdvSmoothButton : public QPushButton
{
    Q_OBJECT
  public:
    explicit TAdvSmoothButton(const QString &caption = QString(), QWidget *parent = nullptr);

    // The caption as given, "&" included; the button shows it without the markers.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);
    // Hides QAbstractButton::setText so that no mnemonic shortcut is ever grabbed.
    void setText(const QString &caption) { SetCaption(caption); }

  protected:
    bool event(QEvent *e) override;

  private:
    QString FCaption;
};

// Plain panel (no bevel). The colour scheme paints it.
class TPanel : public QFrame
{
    Q_OBJECT
  public:
    explicit TPanel(QWidget *parent = nullptr);
};

// A reusable group of controls inside a window; the colour scheme paints its own controls too.
class TFrame : public QWidget
{
    Q_OBJECT
  public:
    explicit TFrame(QWidget *parent = nullptr);
};

// A label showing plain text only (no accidental rich text from a message) and breaking lines at
// CR, CR LF and LF alike.
class TLabel : public QLabel
{
    Q_OBJECT
  public:
    explicit TLabel(const QString &text = QString(), QWidget *parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &text);
    void setText(const QString &text) { SetCaption(text); }

  private:
    QString FCaption;
};

// Progress bar with a floating-point position that keeps whatever value it is given (QProgressBar
// silently ignores values outside its range). Drawn as "%.0f%%" of the position.
class TAdvSmoothProgressBar : public QWidget
{
    Q_OBJECT
  public:
    explicit TAdvSmoothProgressBar(QWidget *parent = nullptr);

    double Position() const { return FPosition; }
    void SetPosition(double position);
    double Minimum() const { return FMinimum; }
    double Maximum() const { return FMaximum; }
    void SetRange(double minimum, double maximum);
    double Step() const { return FStep; }
    // The text shown on the bar.
    QString PositionText() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *e) override;

  private:
    double FPosition = 0;
    double FMinimum = 0;
    double FMaximum = 100;
    double FStep = 1;
};

// Header data role under which a grid model names the field behind a column; a model without it
// gives the column title instead.
constexpr int FieldNameRole = Qt::UserRole;

// Data grid with alternate row colours (background and font colour) and column titles that act as
// buttons: a click reports the column and its field and shows the sort arrow on that column.
class TJvDBGrid : public QTableView
{
    Q_OBJECT
  public:
    explicit TJvDBGrid(QWidget *parent = nullptr);

    QColor AlternateRowColor() const;
    QColor AlternateRowFontColor() const { return FAlternateRowFontColor; }
    void SetAlternateRowColors(const QColor &background, const QColor &font);

    // The field behind a column.
    QString FieldName(int column) const;

  signals:
    void TitleBtnClick(int column, const QString &fieldName);
    void TitleBtnDblClick(int column, const QString &fieldName);

  private:
    QColor FAlternateRowFontColor;
};

// Panel with a caption at its top left, drawn with a gradient and rounded corners. Keeps its own
// look under every colour scheme.
class TAdvSmoothPanel : public QFrame
{
    Q_OBJECT
  public:
    explicit TAdvSmoothPanel(const QString &caption = QString(), QWidget *parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);

  protected:
    void paintEvent(QPaintEvent *e) override;

  private:
    QString FCaption;
};
