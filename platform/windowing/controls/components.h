#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/object.h"
#include "platform/system/sets.h"

enum TComponentStateFlag { csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating };
using TComponentState = TSet<TComponentStateFlag>;
enum TOperation { opInsert, opRemove };

// A component of the owner tree: an owner frees what it owns when it is
// freed (the last owned first). Components can also ask to be told when
// another component goes away (FreeNotification): both are told through
// Notification(..., opRemove) when either is freed.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    virtual void SetName(const std::string& value) { name_ = value; }
    intptr_t Tag() const { return tag_; }
    void SetTag(intptr_t value) { tag_ = value; }

    int32_t ComponentCount() const { return static_cast<int32_t>(components_.size()); }
    TComponent* Components(int32_t index) const;
    TComponent* FindComponent(const std::string& name) const;  // case-insensitive, as names are
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Frees every owned component, the last first.
    void DestroyComponents();

    TComponentState ComponentState() const { return state_; }

    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Forms built in code mark the span in which their properties are set as
    // loading (csLoading on this component and everything it owns); the end
    // clears the flag and calls Loaded on each, owned components first.
    void BeginLoading();
    void EndLoading();

    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    // Told of components inserted into or removed from the owner's list, and
    // of the removal of components this one asked to be told about. The
    // default passes the news to every owned component.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void Loaded();

protected:
    void SetComponentStateFlag(TComponentStateFlag flag, bool on);

private:
    friend class TComponentAccess;
    TComponent* owner_ = nullptr;
    std::string name_;
    intptr_t tag_ = 0;
    TComponentState state_;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
};
