/*
 * Keeps the owner tree and the mutual free-notification links between components. Each link is
 * held from both ends, owner_ against components_ and freeNotifies_ on both partners, so the
 * methods here change the two sides together. News travels through Notification, from the
 * component concerned down to what it owns. Destruction first tells the notification partners,
 * then frees the owned components, and at last leaves the owner.
 */
#include "platform/windowing/controls/components.h"

#include <algorithm>
#include <cctype>

namespace {
bool SameText(const std::string& a, const std::string& b)
{
    // The cast matters: std::tolower is undefined for a negative char, which bytes of non-ASCII
    // text can be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void Erase(std::vector<TComponent*>& v, TComponent* c)
{
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}
}  // namespace

// Gives components access to each other's protected notification.
class TComponentAccess {
public:
    static void Notify(TComponent* target, TComponent* about, TOperation op) { target->Notification(about, op); }
    static void Loaded(TComponent* c) { c->Loaded(); }
};

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    state_.Include(csDestroying);
    // Everyone who asked to be told hears of this component's end.
    while (!freeNotifies_.empty()) {
        TComponent* other = freeNotifies_.back();
        // The link is cut at both ends before the call, so the loop shrinks on each pass and the
        // partner holds no pointer back. The derived destructors have already run: the listener
        // may compare the pointer but not use it as its former type.
        freeNotifies_.pop_back();
        Erase(other->freeNotifies_, this);
        TComponentAccess::Notify(other, this, opRemove);
    }
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int32_t index) const
{
    if (index < 0 || index >= ComponentCount())
        return nullptr;
    return components_[static_cast<size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    // Inserting again under the same owner does nothing, so no component is listed twice.
    if (!component || component->owner_ == this)
        return;
    if (component->owner_)
        component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    if (!component || component->owner_ != this)
        return;
    // The news goes out while the component is still listed and still has its owner; the links are
    // cut afterwards.
    Notification(component, opRemove);
    Erase(components_, component);
    component->owner_ = nullptr;
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // Removal comes before delete: it clears owner_, so the destructor does not call back into
        // this list. The end is read afresh on each pass because a notification may have changed
        // the list.
        RemoveComponent(c);
        delete c;
    }
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
        component->freeNotifies_.end())
        component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component)
        return;
    Erase(freeNotifies_, component);
    Erase(component->freeNotifies_, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // A component told of the news may change the list, even free another
    // owned component: go through a copy and tell only those still owned.
    const std::vector<TComponent*> owned = components_;
    for (TComponent* c : owned)
        if (c != AComponent && std::find(components_.begin(), components_.end(), c) != components_.end())
            c->Notification(AComponent, Operation);
}

void TComponent::Loaded()
{
    state_.Exclude(csLoading);
}

void TComponent::SetComponentStateFlag(TComponentStateFlag flag, bool on)
{
    if (on)
        state_.Include(flag);
    else
        state_.Exclude(flag);
}

void TComponent::BeginLoading()
{
    state_.Include(csLoading);
    state_.Include(csReading);
    for (TComponent* c : components_)
        c->BeginLoading();
}

void TComponent::EndLoading()
{
    // Owned components finish first, so Loaded here finds them loaded. During Loaded csReading is
    // already off while csLoading stays on until the base method clears it; the last line clears
    // it even for an override that skips the base.
    for (TComponent* c : components_)
        c->EndLoading();
    state_.Exclude(csReading);
    Loaded();
    state_.Exclude(csLoading);
}

bool TComponent::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    if (SamePropertyName(Name, "Tag")) {
        tag_ = static_cast<intptr_t>(Value);
        return true;
    }
    return TPersistent::SetPublishedOrdinal(Name, Value);
}

bool TComponent::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    if (SamePropertyName(Name, "Tag")) {
        Value = tag_;
        return true;
    }
    return TPersistent::GetPublishedOrdinal(Name, Value);
}
