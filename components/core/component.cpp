/*
 * Keeps two kinds of links between components: ownership, where the owner deletes its children,
 * and mutual notice, where each side is listed with the other. A dying component first notifies
 * its partners, then deletes its children, then leaves its owner's list, so that no list is left
 * pointing at it.
 */
#include "component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner)
{
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    SendFreeNotifications();
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SendFreeNotifications()
{
    destroying_ = true;
    // Tell everyone who asked; each of them drops its reference to us.
    while (!freeNotifies_.empty()) {
        // The pair is removed from both lists before the call, so Notification may change the
        // lists freely; the loop looks at the list afresh each round.
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        auto& theirs = other->freeNotifies_;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        other->Notification(this, TOperation::opRemove);
    }
}

void TComponent::FreeNotification(TComponent* other)
{
    if (!other || other == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end())
        freeNotifies_.push_back(other);
    // The entry on the other side lets whichever dies first remove itself from the survivor's
    // list.
    if (std::find(other->freeNotifies_.begin(), other->freeNotifies_.end(), this) ==
        other->freeNotifies_.end())
        other->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other)
{
    if (!other) return;
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), other), freeNotifies_.end());
    other->freeNotifies_.erase(std::remove(other->freeNotifies_.begin(), other->freeNotifies_.end(), this),
                               other->freeNotifies_.end());
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        TComponent* child = components_.back();
        components_.pop_back();
        // With no owner set, the child's destructor skips RemoveComponent on the list being
        // emptied here.
        child->owner_ = nullptr;
        delete child;
    }
}

// Overrides should call this base version, which drops a dying component from the owned list.
void TComponent::Notification(TComponent* component, TOperation operation)
{
    if (operation == TOperation::opRemove) {
        auto it = std::find(components_.begin(), components_.end(), component);
        if (it != components_.end()) components_.erase(it);
    }
}

void TComponent::InsertComponent(TComponent* component)
{
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component)
{
    components_.erase(std::remove(components_.begin(), components_.end(), component), components_.end());
}
