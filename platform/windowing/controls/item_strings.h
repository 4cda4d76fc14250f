#pragma once

// The Items of a list box or a combo box: a TStrings over the control's own
// item vector, whose changes go through the control's messages (add, insert,
// delete, reset) so that a program hooking those messages sees every change
// made through Items. TOwner grants this template access to its FData and
// its ItemIndex, SetItemIndex and Perform.

#include <cstdint>
#include <string>

#include "platform/windowing/controls/string_list.h"

template <typename TOwner, uint32_t AddMsg, uint32_t InsertMsg, uint32_t DeleteMsg, uint32_t ResetMsg>
class TItemStrings : public TStrings {
public:
    explicit TItemStrings(TOwner* Owner) : FOwner(Owner) {}

    int32_t Count() const override { return static_cast<int32_t>(FOwner->FData.size()); }
    std::string Strings(int32_t Index) const override
    {
        CheckIndex(Index, Count());
        return FOwner->FData[static_cast<size_t>(Index)].Text;
    }
    intptr_t Objects(int32_t Index) const override
    {
        CheckIndex(Index, Count());
        return FOwner->FData[static_cast<size_t>(Index)].Data;
    }
    void SetObjects(int32_t Index, intptr_t Data) override
    {
        CheckIndex(Index, Count());
        FOwner->FData[static_cast<size_t>(Index)].Data = Data;
    }
    void SetStrings(int32_t Index, const std::string& S) override
    {
        // The selection and the data stay with a replaced item.
        CheckIndex(Index, Count());
        const int32_t Selected = FOwner->ItemIndex();
        const intptr_t Data = Objects(Index);
        TStrings::SetStrings(Index, S);
        SetObjects(Index, Data);
        if (Selected == Index)
            FOwner->SetItemIndex(Index);
    }
    void InsertObject(int32_t Index, const std::string& S, intptr_t Data) override
    {
        CheckIndex(Index, Count() + 1);
        const intptr_t At = Index == Count() ? FOwner->Perform(AddMsg, 0, reinterpret_cast<intptr_t>(&S))
                                             : FOwner->Perform(InsertMsg, Index, reinterpret_cast<intptr_t>(&S));
        if (At >= 0)
            SetObjects(static_cast<int32_t>(At), Data);
        Changed();
    }
    void Delete(int32_t Index) override
    {
        CheckIndex(Index, Count());
        FOwner->Perform(DeleteMsg, Index);
        Changed();
    }
    void Clear() override
    {
        FOwner->Perform(ResetMsg);
        Changed();
    }

protected:
    TOwner* Owner() const { return FOwner; }

private:
    TOwner* FOwner;
};
