// The registered user-object classes and the unit's start-up: the
// clipboard format of objects, the memo editor's shortcuts and the class
// list.

#include <algorithm>
#include <typeindex>

#include "platform/windowing/input/clipboard_formats.h"
#include "views/startup/view_startup.h"
#include "views/vector/vect_unit.h"
#include "views/vector/vect_user_object.h"

namespace {

// Keeps a list that ties a class name to a C++ type and a factory for user objects. Creation
// searches it by name, and the reverse lookup finds the name from an instance's type. The list
// comes into being at the first registration or in InitVectorObjects, whichever is earlier, and
// DoneVectorObjects releases it.
struct TUserObjectClass {
    std::string Name;
    std::type_index Type;
    TIEVUserObjectFactory Factory;
};

std::unique_ptr<std::vector<TUserObjectClass>>& ClassList()
{
    // Built on the first call, so a registration made during static initialisation of another file
    // finds it ready.
    static std::unique_ptr<std::vector<TUserObjectClass>> List;
    return List;
}

uint32_t ObjectsClipboardFormat = 0;
std::vector<uint16_t> MemoShortcuts;

// A key with Ctrl held, as shortcut values carry it.
constexpr uint16_t CtrlKey(char Key) { return static_cast<uint16_t>(0x4000 | Key); }

}  // namespace

void RegisterVectUserObjectClass(const std::string& Name, const std::type_info& Type, TIEVUserObjectFactory Factory)
{
    auto& List = ClassList();
    if (!List)
        List = std::make_unique<std::vector<TUserObjectClass>>();
    auto Same = std::find_if(List->begin(), List->end(), [&](const TUserObjectClass& C) { return C.Name == Name; });
    // Registering a name again replaces the earlier entry, so names stay unique.
    if (Same != List->end())
        List->erase(Same);
    List->push_back({Name, std::type_index(Type), std::move(Factory)});
}

std::unique_ptr<TIEVUserObject> CreateVectUserObject(const std::string& Name)
{
    const auto& List = ClassList();
    if (!List)
        return nullptr;
    for (const TUserObjectClass& C : *List)
        if (C.Name == Name)
            return C.Factory ? C.Factory() : nullptr;
    return nullptr;
}

std::string VectUserObjectClassName(const TIEVUserObject& Instance)
{
    const auto& List = ClassList();
    if (!List)
        return {};
    // The match is on the exact type; a class derived from a registered one needs its own entry.
    const std::type_index Type(typeid(Instance));
    for (const TUserObjectClass& C : *List)
        if (C.Type == Type)
            return C.Name;
    return {};
}

uint32_t VectClipboardFormat() { return ObjectsClipboardFormat; }

const std::vector<uint16_t>& VectMemoShortcuts() { return MemoShortcuts; }

void InitVectorObjects()
{
    ObjectsClipboardFormat = RegisterClipboardFormat("VEVUZIZ VECT");
    // Align left, centre, right, justify; copy, cut, paste; font dialog;
    // bold, italic, underline; colour dialog.
    MemoShortcuts = {CtrlKey('L'), CtrlKey('E'), CtrlKey('R'), CtrlKey('J'), CtrlKey('C'), CtrlKey('X'),
                     CtrlKey('V'), CtrlKey('F'), CtrlKey('B'), CtrlKey('I'), CtrlKey('U'), CtrlKey('G')};
    // Classes may have been registered already, and a fresh list would lose them.
    if (!ClassList())
        ClassList() = std::make_unique<std::vector<TUserObjectClass>>();
}

void DoneVectorObjects()
{
    // Lookups after this find no list and return null or an empty name.
    ClassList().reset();
    MemoShortcuts.clear();
}
