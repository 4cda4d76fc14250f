#pragma once

// The file-type filters the dialogs are given (a description and its
// patterns separated by ";") as Qt's file dialog takes them. Internal to
// platform/.

#include <QString>
#include <QStringList>

#include <string>

// A pattern that matches whatever the case of the name's letters: file
// systems here tell case apart, picture names often come in capitals.
QString CaseInsensitivePattern(const std::string& Pattern);

// Qt's name filter of one entry: the description, then the patterns in
// parentheses. The dialog hides that last part
// (QFileDialog::HideNameFilterDetails), since descriptions carry their own
// "(*.bmp;*.dib)": it shows each entry once, as the description reads.
QString QtNameFilter(const std::string& Description, const std::string& Patterns);

// A whole filter of descriptions and patterns in turn, separated by "|".
QStringList QtNameFilters(const std::string& Filter);
