/*
 * Rewrites a dialog filter string into the list of name filters that Qt's file dialog takes. The
 * string is cut at "|" into description and pattern pairs, and each pattern is made case-blind
 * before the parts are joined again.
 */
#include "platform/windowing/forms/name_filters.h"

QString CaseInsensitivePattern(const std::string& Pattern)
{
    QString Result;
    for (const QChar C : QString::fromStdString(Pattern)) {
        // Characters with a single case, such as digits, dots and "*", pass unchanged: "*.mp3"
        // becomes "*.[mM][pP]3".
        if (C.isLetter() && C.toLower() != C.toUpper())
            Result += QStringLiteral("[") + C.toLower() + C.toUpper() + QStringLiteral("]");
        else
            Result += C;
    }
    return Result;
}

QString QtNameFilter(const std::string& Description, const std::string& Patterns)
{
    QStringList List;
    for (const QString& Pattern : QString::fromStdString(Patterns).split(';', Qt::SkipEmptyParts))
        List << CaseInsensitivePattern(Pattern.trimmed().toStdString());
    // Qt takes the patterns from the last parentheses, so a description's
    // own "(*.bmp;*.dib)" stays text.
    return QString::fromStdString(Description) + QStringLiteral(" (") + List.join(' ') + QStringLiteral(")");
}

QStringList QtNameFilters(const std::string& Filter)
{
    const QStringList Parts = QString::fromStdString(Filter).split('|');
    QStringList Out;
    // A last description without patterns is dropped: "A|*.a|B" yields one entry.
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2)
        Out << QtNameFilter(Parts[I].toStdString(), Parts[I + 1].toStdString());
    return Out;
}
