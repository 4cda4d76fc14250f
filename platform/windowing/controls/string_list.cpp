/*
 * Keeps ordered lists of strings with a data value beside each, arranged so that a descendant has
 * to supply only the storage. The base methods reach the items through virtual calls, and
 * TStringList answers those over a vector. Its edits end in Changed, which fires OnChange at once
 * or, while a batch is open, only marks the batch so that the last EndUpdate fires it.
 */
#include "platform/windowing/controls/string_list.h"

#include "platform/system/exceptions.h"

namespace {
char LowerAscii(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

bool SameTextAscii(const std::string& A, const std::string& B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (LowerAscii(A[i]) != LowerAscii(B[i]))
            return false;
    return true;
}
}  // namespace

void TStrings::CheckIndex(int32_t Index, int32_t Limit) const
{
    if (Index < 0 || Index >= Limit)
        throw EListError(Index);
}

void TStrings::SetStrings(int32_t Index, const std::string& S)
{
    // Replace in place, keeping the data.
    BeginUpdate();
    // Read before Delete, which takes the data value away together with the string.
    const intptr_t Data = Objects(Index);
    Delete(Index);
    InsertObject(Index, S, Data);
    EndUpdate();
}

int32_t TStrings::AddObject(const std::string& S, intptr_t Data)
{
    const int32_t Index = Count();
    InsertObject(Index, S, Data);
    return Index;
}

int32_t TStrings::IndexOf(const std::string& S) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (SameTextAscii(Strings(i), S))
            return i;
    return -1;
}

void TStrings::Assign(const TStrings& Source)
{
    if (&Source == this)
        return;
    BeginUpdate();
    Clear();
    for (int32_t i = 0; i < Source.Count(); ++i)
        AddObject(Source.Strings(i), Source.Objects(i));
    EndUpdate();
}

std::string TStrings::Text() const
{
    std::string Result;
    for (int32_t i = 0; i < Count(); ++i) {
        Result += Strings(i);
        Result += "\n";
    }
    return Result;
}

void TStrings::SetText(const std::string& Value)
{
    BeginUpdate();
    Clear();
    size_t Start = 0;
    // A break ends a line, so "a\r\n\nb" gives "a", "" and "b", while a final break adds no empty
    // line. Text therefore reads back as the same list as long as no string holds a break itself.
    while (Start < Value.size()) {
        size_t End = Value.find_first_of("\r\n", Start);
        if (End == std::string::npos)
            End = Value.size();
        Add(Value.substr(Start, End - Start));
        if (End < Value.size() && Value[End] == '\r' && End + 1 < Value.size() && Value[End + 1] == '\n')
            ++End;
        Start = End + 1;
    }
    EndUpdate();
}

void TStrings::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate()
{
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0) {
        SetUpdateState(false);
        if (FChangedInBatch) {
            // Cleared before the call, so a batch that the handler opens itself starts unmarked.
            FChangedInBatch = false;
            CallEvent(OnChange, this);
        }
    }
}

void TStrings::Changed()
{
    if (FUpdateCount > 0)
        FChangedInBatch = true;
    else
        CallEvent(OnChange, this);
}

// ---- TStringList ----

std::string TStringList::Strings(int32_t Index) const
{
    CheckIndex(Index, Count());
    return FItems[static_cast<size_t>(Index)].S;
}

void TStringList::SetStrings(int32_t Index, const std::string& S)
{
    CheckIndex(Index, Count());
    FItems[static_cast<size_t>(Index)].S = S;
    Changed();
}

intptr_t TStringList::Objects(int32_t Index) const
{
    CheckIndex(Index, Count());
    return FItems[static_cast<size_t>(Index)].Data;
}

void TStringList::SetObjects(int32_t Index, intptr_t Data)
{
    CheckIndex(Index, Count());
    FItems[static_cast<size_t>(Index)].Data = Data;
    Changed();
}

void TStringList::InsertObject(int32_t Index, const std::string& S, intptr_t Data)
{
    // Count() itself is allowed here: inserting at that index appends, which AddObject relies on.
    CheckIndex(Index, Count() + 1);
    FItems.insert(FItems.begin() + Index, TItem{S, Data});
    Changed();
}

void TStringList::Delete(int32_t Index)
{
    CheckIndex(Index, Count());
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void TStringList::Clear()
{
    // Clearing an empty list is no change, so OnChange stays silent.
    if (FItems.empty())
        return;
    FItems.clear();
    Changed();
}
