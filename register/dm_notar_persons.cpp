#include "register/dm_notar.h"

#include "platform/u_cp1252.h"
#include "platform/u_strings.h"

#include <QScopeGuard>
#include <algorithm>

namespace
{
// Upper-cases a search value the way the database's upper() treats the register's ISO 8859-1
// columns: every letter whose capital lies in that character set (so "ü" becomes "Ü", while "ß"
// stays). The value then finds what the user sees in the list.
QString UpperLatin1(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const QChar upper = c.toUpper();
        if (upper.unicode() <= 0xFF)
            c = upper;
    }
    return out;
}

// A sort field goes into the statement as a column name; anything else is not taken.
bool IsColumnName(const QString &text)
{
    if (text.isEmpty() || text.size() > 31 || text[0].isDigit())
        return false;
    for (QChar c : text)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    return true;
}
} // namespace

void TDataModul_Notar::SearchPersons(const QString &number, const QString &name, const QString &firstName,
                                     const QString &sortField)
{
    JvDataSource_QueryPerson.SetEnabled(false);
    const auto attachAgain = qScopeGuard([this] { JvDataSource_QueryPerson.SetEnabled(true); });
    SQL_QueryPerson.Close();
    SQL_QueryPerson.SetSQL(QString());
    SQL_QueryPerson.Params.clear();

    QStringList sql{QStringLiteral("select * from person")};
    // The values are cast to a text longer than the columns, so that a long criterion finds
    // nothing instead of failing.
    // The table has no column for a number the user could know (its key is never shown), so a
    // number is what it looks like to the user: the beginning of a name such as "1860 ...".
    // Characters without width are in no stored name; a pasted criterion is read as it looks.
    // A letter typed with a combining accent is stored as the one letter, and is upper-cased as
    // the database does it only in that form ("y" and U+0308 would become "Ÿ", which "ÿ" is not).
    const auto asStored = [singleByte = ZConnectionFirebird.SingleByteText()](const QString &text) {
        const QString seen = RemoveZeroWidthCharacters(text);
        return singleByte ? ComposedForCp1252(seen) : seen;
    };
    const QString nameStart = asStored(number.isEmpty() ? name : number);
    const QString firstNameStart = asStored(firstName);
    if (number.isEmpty() && !firstNameStart.isEmpty()) {
        sql << QStringLiteral(" where (upper(Name) like cast(? as varchar(512))) and (upper(FirstName) like "
                              "cast(? as varchar(512)))");
        SQL_QueryPerson.Params << UpperLatin1(nameStart) + u'%' << UpperLatin1(firstNameStart) + u'%';
    } else {
        sql << QStringLiteral(" where (upper(Name) like cast(? as varchar(512)))");
        SQL_QueryPerson.Params << UpperLatin1(nameStart) + u'%';
    }
    // A letter that the register's single-byte text cannot hold is in no stored name: such a
    // criterion finds nobody (the database would refuse the value rather than compare it).
    if (ZConnectionFirebird.SingleByteText() &&
        std::any_of(SQL_QueryPerson.Params.cbegin(), SQL_QueryPerson.Params.cend(),
                    [](const QVariant &p) { return !Cp1252Unmappable(p.toString()).isEmpty(); })) {
        sql = QStringList{QStringLiteral("select * from person"), QStringLiteral(" where 1 = 0")};
        SQL_QueryPerson.Params.clear();
    }
    const bool sorted = IsColumnName(sortField);
    if (sorted)
        sql << QStringLiteral("order by ") + sortField;
    // The list shows the order the user chose by a title click, else the names in order; persons
    // alike in that column in the order in which they were entered.
    SQL_QueryPerson.SortedFields =
        (sorted ? sortField : QStringLiteral("NAME")) + QStringLiteral(", IDM_PERSON");
    SQL_QueryPerson.SetSQL(sql.join(u'\n'));
    SQL_QueryPerson.Open();
}
