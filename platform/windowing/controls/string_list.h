#pragma once

// Lists of strings with a data value per string (TStrings), as the
// windowing library gives them: the items of list and combo boxes and any
// free-standing list (TStringList). A list control supplies its own
// TStrings whose edits go to the control as messages, so a descendant of
// the control sees every add, insert, delete and reset.
//
// BeginUpdate/EndUpdate bracket a batch of edits (they nest); the list's
// SetUpdateState hears the first Begin and the last End, and OnChange fires
// once after the batch instead of after each edit.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/object.h"

class TStrings : public TPersistent {
public:
    ~TStrings() override = default;

    virtual int32_t Count() const = 0;
    // Raises EListError for an index outside the list.
    virtual std::string Strings(int32_t Index) const = 0;
    virtual void SetStrings(int32_t Index, const std::string& S);
    virtual intptr_t Objects(int32_t Index) const = 0;
    virtual void SetObjects(int32_t Index, intptr_t Data) = 0;

    int32_t Add(const std::string& S) { return AddObject(S, 0); }
    virtual int32_t AddObject(const std::string& S, intptr_t Data);
    void Insert(int32_t Index, const std::string& S) { InsertObject(Index, S, 0); }
    virtual void InsertObject(int32_t Index, const std::string& S, intptr_t Data) = 0;
    virtual void Delete(int32_t Index) = 0;
    virtual void Clear() = 0;
    // The first string equal to S, case-insensitive (ASCII letters); -1.
    virtual int32_t IndexOf(const std::string& S) const;
    // Copies the strings and data of Source (one batch).
    void Assign(const TStrings& Source);
    // The lines joined with line breaks, and the list made from a text's
    // lines (CR, LF or CR LF).
    std::string Text() const;
    void SetText(const std::string& Value);

    void BeginUpdate();
    void EndUpdate();
    int32_t UpdateCount() const { return FUpdateCount; }

    TNotifyEvent OnChange;

protected:
    virtual void SetUpdateState(bool Updating) { (void)Updating; }
    // Fires OnChange unless a batch is open.
    void Changed();
    void CheckIndex(int32_t Index, int32_t Limit) const;

private:
    int32_t FUpdateCount = 0;
    bool FChangedInBatch = false;
};

class TStringList : public TStrings {
public:
    int32_t Count() const override { return static_cast<int32_t>(FItems.size()); }
    std::string Strings(int32_t Index) const override;
    void SetStrings(int32_t Index, const std::string& S) override;
    intptr_t Objects(int32_t Index) const override;
    void SetObjects(int32_t Index, intptr_t Data) override;
    void InsertObject(int32_t Index, const std::string& S, intptr_t Data) override;
    void Delete(int32_t Index) override;
    void Clear() override;

private:
    struct TItem {
        std::string S;
        intptr_t Data = 0;
    };
    std::vector<TItem> FItems;
};
