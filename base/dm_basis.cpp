/*
 * Creates the one style module. It owns the application styler, links TQVZFORM windows made
 * earlier to it, and applies the configured style through StyleFromInt.
 */
#include "base/dm_basis.h"

#include "base/F_QVZFORM.h"
#include "platform/u_styler.h"

#include <QApplication>

TDataModul_Basis *DataModul_Basis = nullptr;

TDataModul_Basis::TDataModul_Basis(int sharedStyle, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModul_Basis"));
    AdvAppStylerQVZ = new TAdvAppStyler(this);
    AdvAppStylerQVZ->setObjectName(QStringLiteral("AdvAppStylerQVZ"));
    // Only the first module becomes the global one and links existing windows; any later direct
    // construction just styles its own styler.
    if (!DataModul_Basis)
        DataModul_Basis = this;
    // Windows made before the module existed link now.
    if (DataModul_Basis == this) {
        for (QWidget *w : QApplication::allWidgets()) {
            auto *form = qobject_cast<TQVZFORM *>(w);
            // Windows already linked to a styler keep it.
            if (form && form->AdvFormStyler1 && !form->AdvFormStyler1->AppStyler())
                form->AdvFormStyler1->SetAppStyler(AdvAppStylerQVZ);
        }
    }
    DataModuleCreate(sharedStyle);
}

TDataModul_Basis::~TDataModul_Basis()
{
    if (DataModul_Basis == this)
        DataModul_Basis = nullptr;
}

void TDataModul_Basis::DataModuleCreate(int sharedStyle)
{
    AdvAppStylerQVZ->SetStyle(StyleFromInt(sharedStyle));
}

TDataModul_Basis *CreateDataModulBasis(int sharedStyle)
{
    if (DataModul_Basis) {
        DataModul_Basis->AdvAppStylerQVZ->SetStyle(StyleFromInt(sharedStyle));
        return DataModul_Basis;
    }
    // Owned by qApp, so it is destroyed with the application and its destructor clears the global.
    return new TDataModul_Basis(sharedStyle, qApp);
}
