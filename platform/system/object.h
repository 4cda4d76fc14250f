#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

// Root of the windowing class hierarchy: something that can be the sender of
// an event and be identified at run time.
class TObject {
public:
    virtual ~TObject() = default;
};

// Event with only the sender (the windowing library's notify event).
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Fires an event handler (when set) through a copy of it. A handler may free
// the object it is stored in (a control freed from its own OnClick, a timer
// from its OnTimer); the copy keeps what the handler captured alive until it
// returns.
template <typename Handler, typename... Args>
void CallEvent(const Handler& handler, Args&&... args)
{
    if (!handler)
        return;
    const Handler call = handler;
    call(std::forward<Args>(args)...);
}

// Property names compare without regard to case, as the windowing
// library's names do.
inline bool SamePropertyName(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == 0;
}

// An object whose published properties can be reached by name. This is the
// one explicit way a shared settings component pushes a value to controls it
// does not know: ordinal values (integers, booleans, enumerations, colours,
// small sets as their bit mask) by property name. A class answers for the
// names it publishes and passes every other name to its base; a name nobody
// publishes gives false and changes nothing, and so does an ordinal that is
// none of an enumeration's values (see SetEnumOrdinal).
class TPersistent : public TObject {
public:
    virtual bool SetPublishedOrdinal(const std::string& Name, int64_t Value);
    virtual bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const;
    bool HasPublishedProperty(const std::string& Name) const
    {
        int64_t ignored = 0;
        return GetPublishedOrdinal(Name, ignored);
    }
};

// Hands Setter the value of an enumeration whose ordinals run from 0 to
// Last; an ordinal outside names no value: false, and nothing is set.
template <typename Enum, typename SetterFn>
bool SetEnumOrdinal(int64_t Value, Enum Last, SetterFn Setter)
{
    if (Value < 0 || Value > static_cast<int64_t>(Last))
        return false;
    Setter(static_cast<Enum>(Value));
    return true;
}
