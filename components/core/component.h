#pragma once
// The component model the program is written in: a component has an owner
// that frees it, a name, and a list of components that asked to be told of
// its destruction (FreeNotification). A component that refers to another one
// without owning it asks for that notice and drops its reference in
// Notification.

#include <functional>
#include <string>
#include <vector>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
    virtual const char* ClassName() const { return "TObject"; }
};

// The plain event of a component: who raised it.
using TNotifyEvent = std::function<void(TObject* sender)>;

enum class TOperation { opInsert, opRemove };

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner = nullptr);
    ~TComponent() override;
    const char* ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return owner_; }
    std::string Name;

    // Asks to be told (Notification with opRemove) when other is destroyed.
    // Each pair is kept once; both sides forget each other on destruction.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);

    // Frees the owned components now, last inserted first. A derived
    // destructor calls it while its own members are still alive.
    void DestroyComponents();

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }

protected:
    virtual void Notification(TComponent* component, TOperation operation);
    bool Destroying() const { return destroying_; }
    // Tells every component that asked for it that this one is going away.
    // ~TComponent does it at the latest; a derived destructor calls it first
    // when the others may still call into the derived part while they let go.
    void SendFreeNotifications();

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    bool destroying_ = false;
};
