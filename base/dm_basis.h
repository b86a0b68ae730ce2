#pragma once
// The style data module: holds the application styler that every window follows.
//
// It must exist before the first window, so that every window is linked and painted in the style
// in force from its creation on (the configuration dialog, which may open before the main window,
// changes the style through it).
#include <QObject>

class TAdvAppStyler;

class TDataModul_Basis : public QObject
{
    Q_OBJECT
  public:
    // sharedStyle: the GUI style setting of the shared configuration, any integer.
    explicit TDataModul_Basis(int sharedStyle, QObject *parent = nullptr);
    ~TDataModul_Basis() override;

    TAdvAppStyler *AdvAppStylerQVZ = nullptr;

  private:
    void DataModuleCreate(int sharedStyle);
};

// The one instance; nullptr until CreateDataModulBasis.
extern TDataModul_Basis *DataModul_Basis;

// Creates the style data module once, owned by the application, and links every window that
// already exists. A second call only sets the style.
TDataModul_Basis *CreateDataModulBasis(int sharedStyle);
