#include "platform/system/file_name_order.h"

#include <algorithm>
#include <numeric>

#include <QCollator>
#include <QLocale>
#include <QString>

void SortFileNamesAsListed(std::vector<std::string>& Names)
{
    if (Names.size() < 2)
        return;
    // Qt's collator compares the "C" locale by code points, numbers and
    // case included; a file manager still orders numbers by value there,
    // so that locale borrows English collation.
    QLocale Locale = QLocale::system();
    if (Locale.language() == QLocale::C)
        Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator Collator(Locale);
    Collator.setNumericMode(true);
    Collator.setCaseSensitivity(Qt::CaseInsensitive);
    Collator.setIgnorePunctuation(false);

    // One key per name, made once: a folder may hold thousands.
    std::vector<QCollatorSortKey> Keys;
    Keys.reserve(Names.size());
    for (const std::string& Name : Names)
        Keys.push_back(Collator.sortKey(QString::fromStdString(Name)));
    std::vector<size_t> Order(Names.size());
    std::iota(Order.begin(), Order.end(), size_t(0));
    std::sort(Order.begin(), Order.end(), [&](size_t A, size_t B) {
        const int Compared = Keys[A].compare(Keys[B]);
        return Compared != 0 ? Compared < 0 : Names[A] < Names[B];
    });
    std::vector<std::string> Sorted;
    Sorted.reserve(Names.size());
    for (size_t Index : Order)
        Sorted.push_back(std::move(Names[Index]));
    Names = std::move(Sorted);
}
