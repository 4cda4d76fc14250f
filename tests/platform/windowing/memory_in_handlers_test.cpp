// An exception must not cross the window system's event loop. Painting a
// window is done again at its next paint: memory that runs out while a
// control paints leaves it unpainted for that once; what runs out elsewhere
// costs the event it was handling, never the program.

#include <gtest/gtest.h>

#include <new>

#include "platform/graphics/canvas.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/queued_calls.h"

namespace {

TEST(MemoryInHandlers, APaintThatRunsOutOfMemoryLeavesTheWindowForTheNextPaint)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 40, 30);
    bool refuse = true;
    int painted = 0;
    form.OnPaint = [&](TObject*) {
        if (refuse)
            throw std::bad_alloc();
        form.Canvas()->Brush()->SetColor(clLime);
        form.Canvas()->FillRect(Rect(0, 0, 40, 30));
        ++painted;
    };
    form.Show();
    EXPECT_NO_THROW(Application->ProcessMessages());
    EXPECT_NO_THROW({
        form.Repaint();
        Application->ProcessMessages();
    });
    refuse = false;
    form.Repaint();
    Application->ProcessMessages();
    EXPECT_GT(painted, 0);
}

// What runs out of memory in any other handler costs that one event: the
// loop goes on and delivers the next.
TEST(MemoryInHandlers, AHandlerThatRunsOutOfMemoryCostsItsEventNotTheLoop)
{
    TForm form(nullptr);
    bool later = false;
    QueueCall(&form, [] { throw std::bad_alloc(); });
    QueueCall(&form, [&] { later = true; });
    EXPECT_NO_THROW(Application->ProcessMessages());
    EXPECT_TRUE(later);
}

}  // namespace
