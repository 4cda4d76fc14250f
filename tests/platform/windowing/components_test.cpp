#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windowing/controls/components.h"

namespace {
// Records its own destruction and the notifications it hears.
class Probe : public TComponent {
public:
    Probe(TComponent* owner, std::vector<std::string>& log, std::string name) : TComponent(owner), log_(log)
    {
        SetName(std::move(name));
    }
    ~Probe() override { log_.push_back("free " + Name()); }
    void Notification(TComponent* c, TOperation op) override
    {
        TComponent::Notification(c, op);
        if (op == opRemove)
            log_.push_back(Name() + " heard " + c->Name());
    }
    void Loaded() override
    {
        TComponent::Loaded();
        log_.push_back("loaded " + Name());
    }

private:
    std::vector<std::string>& log_;
};
}  // namespace

TEST(Components, OwnerFreesWhatItOwnsLastFirst)
{
    std::vector<std::string> log;
    auto* root = new Probe(nullptr, log, "root");
    new Probe(root, log, "a");
    auto* b = new Probe(root, log, "b");
    new Probe(b, log, "b1");
    EXPECT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(root->FindComponent("B"), b);
    log.clear();
    delete root;
    // The owner's own destructor body runs first; then what it owns goes,
    // the last owned first (b, which takes b1 with it), and the components
    // still alive hear of each removal.
    const std::vector<std::string> expected = {"free root", "a heard b", "free b", "free b1", "free a"};
    EXPECT_EQ(log, expected);
}

TEST(Components, FreeingAnOwnedComponentLeavesTheOwnersList)
{
    std::vector<std::string> log;
    Probe root(nullptr, log, "root");
    auto* a = new Probe(&root, log, "a");
    delete a;
    EXPECT_EQ(root.ComponentCount(), 0);
}

TEST(Components, FreeNotificationTellsBothWays)
{
    std::vector<std::string> log;
    auto* x = new Probe(nullptr, log, "x");
    auto* y = new Probe(nullptr, log, "y");
    x->FreeNotification(y);
    delete y;
    EXPECT_EQ(log, (std::vector<std::string>{"free y", "x heard y"}));
    log.clear();
    auto* z = new Probe(nullptr, log, "z");
    z->FreeNotification(x);
    z->RemoveFreeNotification(x);
    delete x;
    EXPECT_EQ(log, (std::vector<std::string>{"free x"}));
    delete z;
}

namespace {
// Frees another component when it hears of a removal (a component that
// drops a companion when its partner goes).
class Dropper : public Probe {
public:
    Dropper(TComponent* owner, std::vector<std::string>& log, std::string name) : Probe(owner, log, std::move(name)) {}
    TComponent* companion = nullptr;
    void Notification(TComponent* c, TOperation op) override
    {
        Probe::Notification(c, op);
        if (op == opRemove && companion && c != companion) {
            TComponent* gone = companion;
            companion = nullptr;
            delete gone;
        }
    }
};
}  // namespace

TEST(Components, ASiblingFreedWhileTheNewsGoesRoundIsNotToldAnyMore)
{
    std::vector<std::string> log;
    Probe root(nullptr, log, "root");
    auto* dropper = new Dropper(&root, log, "dropper");
    auto* leaving = new Probe(&root, log, "leaving");
    dropper->companion = new Probe(&root, log, "companion");
    log.clear();
    delete leaving;
    // The companion is freed while the owner passes the news on; the rest
    // of that round skips it instead of telling a freed component.
    const std::vector<std::string> expected = {"free leaving",           "dropper heard leaving",
                                               "free companion",         "dropper heard companion",
                                               "root heard companion",   "root heard leaving"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(root.ComponentCount(), 1);
}

TEST(Components, LoadingSpanCallsLoadedOwnedFirst)
{
    std::vector<std::string> log;
    Probe root(nullptr, log, "root");
    auto* a = new Probe(&root, log, "a");
    root.BeginLoading();
    EXPECT_TRUE(a->ComponentState().Contains(csLoading));
    root.EndLoading();
    EXPECT_FALSE(a->ComponentState().Contains(csLoading));
    EXPECT_FALSE(root.ComponentState().Contains(csLoading));
    EXPECT_EQ(log, (std::vector<std::string>{"loaded a", "loaded root"}));
}

TEST(Components, TagIsPublishedByName)
{
    TComponent c(nullptr);
    EXPECT_TRUE(c.SetPublishedOrdinal("tag", 42));
    EXPECT_EQ(c.Tag(), 42);
    int64_t v = 0;
    EXPECT_FALSE(c.GetPublishedOrdinal("NoSuchProperty", v));
    EXPECT_FALSE(c.SetPublishedOrdinal("NoSuchProperty", 1));
}
