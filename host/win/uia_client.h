// The few UI Automation client interfaces the grid scan and the window list call, declared from
// what they need: mingw-w64's headers carry only the property and pattern ids. Methods sit in
// their vtable slots in ABI order; slots this code never calls are placeholders.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace brivel::uia {

// The class id to create the automation object from; the interface to ask for is the IID below.
inline constexpr CLSID kCUIAutomation = {0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
// The structs below carry no uuid of their own, so these ids have to be passed explicitly wherever
// COM asks for an IID.
inline constexpr IID kIUIAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
inline constexpr IID kIUIAutomationScrollPattern = {
    0x88f4d42a, 0xe881, 0x459d, {0xa7, 0x7c, 0x73, 0xbb, 0xbb, 0x7e, 0x02, 0xdc}};

// Property ids go into CreatePropertyCondition and the pattern id into GetCurrentPatternAs; the
// two kinds are not interchangeable.
inline constexpr int kControlTypePropertyId = 30003;
inline constexpr int kIsScrollPatternAvailablePropertyId = 30034;
inline constexpr int kScrollPatternId = 10004;

// The values are bit flags: the element itself is 1, its children 2 and deeper descendants 4.
// Subtree is 1 + 2 + 4 = 7 and so includes the starting element, which Descendants leaves out.
enum TreeScope { TreeScope_Descendants = 0x4, TreeScope_Subtree = 0x7 };
// NoAmount keeps an axis still, so a vertical page step passes it for the horizontal direction and
// LargeIncrement for the vertical one.
enum ScrollAmount { ScrollAmount_NoAmount = 2, ScrollAmount_LargeIncrement = 3 };

// Opaque to the client: a condition is created by IUIAutomation, passed to a find call and
// released, so no methods of its own are declared.
struct IUIAutomationCondition : IUnknown {};

// Declared ahead because FindAll names the array before its definition.
struct IUIAutomationElementArray;

// IUnknown fills vtable slots 0 to 2, so the first method here is slot 3, and FindFirst and
// FindAll are 5 and 6. Removing, adding or moving a line shifts every later method onto the wrong
// function. The placeholders have no real parameters and must not be called; to use one, replace
// it in place with its full signature.
struct IUIAutomationElement : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE slot3() = 0;   // SetFocus
  virtual HRESULT STDMETHODCALLTYPE slot4() = 0;   // GetRuntimeId
  // Success alone does not mean a match: when no element fits, the call succeeds and `found` is
  // null. A found element carries a reference that the caller releases.
  virtual HRESULT STDMETHODCALLTYPE FindFirst(TreeScope scope, IUIAutomationCondition* condition,
                                              IUIAutomationElement** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAll(TreeScope scope, IUIAutomationCondition* condition,
                                            IUIAutomationElementArray** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot7() = 0;   // FindFirstBuildCache
  virtual HRESULT STDMETHODCALLTYPE slot8() = 0;   // FindAllBuildCache
  virtual HRESULT STDMETHODCALLTYPE slot9() = 0;   // BuildUpdatedCache
  virtual HRESULT STDMETHODCALLTYPE slot10() = 0;  // GetCurrentPropertyValue
  virtual HRESULT STDMETHODCALLTYPE slot11() = 0;  // GetCurrentPropertyValueEx
  virtual HRESULT STDMETHODCALLTYPE slot12() = 0;  // GetCachedPropertyValue
  virtual HRESULT STDMETHODCALLTYPE slot13() = 0;  // GetCachedPropertyValueEx
  // Slot 14. `riid` must name the interface that belongs to `patternId`, because the result comes
  // back as an untyped pointer: kScrollPatternId goes with kIUIAutomationScrollPattern.
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int patternId, REFIID riid, void** pattern) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot15() = 0;  // GetCachedPatternAs
  virtual HRESULT STDMETHODCALLTYPE slot16() = 0;  // GetCurrentPattern
  virtual HRESULT STDMETHODCALLTYPE slot17() = 0;  // GetCachedPattern
  virtual HRESULT STDMETHODCALLTYPE slot18() = 0;  // GetCachedParent
  virtual HRESULT STDMETHODCALLTYPE slot19() = 0;  // GetCachedChildren
  virtual HRESULT STDMETHODCALLTYPE slot20() = 0;  // get_CurrentProcessId
  virtual HRESULT STDMETHODCALLTYPE slot21() = 0;  // get_CurrentControlType
  virtual HRESULT STDMETHODCALLTYPE slot22() = 0;  // get_CurrentLocalizedControlType
  // Slot 23. The caller owns the returned string and frees it with SysFreeString.
  virtual HRESULT STDMETHODCALLTYPE get_CurrentName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot24() = 0;  // get_CurrentAcceleratorKey
  virtual HRESULT STDMETHODCALLTYPE slot25() = 0;  // get_CurrentAccessKey
  virtual HRESULT STDMETHODCALLTYPE slot26() = 0;  // get_CurrentHasKeyboardFocus
  virtual HRESULT STDMETHODCALLTYPE slot27() = 0;  // get_CurrentIsKeyboardFocusable
  virtual HRESULT STDMETHODCALLTYPE slot28() = 0;  // get_CurrentIsEnabled
  virtual HRESULT STDMETHODCALLTYPE slot29() = 0;  // get_CurrentAutomationId
  virtual HRESULT STDMETHODCALLTYPE slot30() = 0;  // get_CurrentClassName
  virtual HRESULT STDMETHODCALLTYPE slot31() = 0;  // get_CurrentHelpText
  virtual HRESULT STDMETHODCALLTYPE slot32() = 0;  // get_CurrentCulture
  virtual HRESULT STDMETHODCALLTYPE slot33() = 0;  // get_CurrentIsControlElement
  virtual HRESULT STDMETHODCALLTYPE slot34() = 0;  // get_CurrentIsContentElement
  virtual HRESULT STDMETHODCALLTYPE slot35() = 0;  // get_CurrentIsPassword
  virtual HRESULT STDMETHODCALLTYPE slot36() = 0;  // get_CurrentNativeWindowHandle
  virtual HRESULT STDMETHODCALLTYPE slot37() = 0;  // get_CurrentItemType
  // Slot 38. BOOL is the four-byte Windows type, not C++ bool.
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsOffscreen(BOOL* offscreen) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot39() = 0;  // get_CurrentOrientation
  virtual HRESULT STDMETHODCALLTYPE slot40() = 0;  // get_CurrentFrameworkId
  virtual HRESULT STDMETHODCALLTYPE slot41() = 0;  // get_CurrentIsRequiredForForm
  virtual HRESULT STDMETHODCALLTYPE slot42() = 0;  // get_CurrentItemStatus
  // Slot 43, in screen coordinates. The system's interface goes on after this one; the tail can be
  // left out because a caller only needs the slots up to the last one it uses.
  virtual HRESULT STDMETHODCALLTYPE get_CurrentBoundingRectangle(RECT* rect) = 0;
};

// A snapshot of the matches: valid indexes run from 0 to the length minus 1, and each element
// fetched is a reference of its own to release.
struct IUIAutomationElementArray : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationElement** element) = 0;
};

// Scroll is slot 3 and the vertical percentage slot 6; the two placeholders between them keep that
// distance.
struct IUIAutomationScrollPattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Scroll(ScrollAmount horizontal, ScrollAmount vertical) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot4() = 0;  // SetScrollPercent
  virtual HRESULT STDMETHODCALLTYPE slot5() = 0;  // get_CurrentHorizontalScrollPercent
  // From 0 to 100, or -1 when the element cannot scroll vertically.
  virtual HRESULT STDMETHODCALLTYPE get_CurrentVerticalScrollPercent(double* percent) = 0;
};

// The entry point: it turns a window handle into an element and builds the conditions for the find
// calls. The same slot rule holds here, with ElementFromHandle at 6, CreateTrueCondition at 21,
// CreatePropertyCondition at 23 and CreateOrCondition at 28.
struct IUIAutomation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE slot3() = 0;  // CompareElements
  virtual HRESULT STDMETHODCALLTYPE slot4() = 0;  // CompareRuntimeIds
  virtual HRESULT STDMETHODCALLTYPE slot5() = 0;  // GetRootElement
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND window, IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot7() = 0;   // ElementFromPoint
  virtual HRESULT STDMETHODCALLTYPE slot8() = 0;   // GetFocusedElement
  virtual HRESULT STDMETHODCALLTYPE slot9() = 0;   // GetRootElementBuildCache
  virtual HRESULT STDMETHODCALLTYPE slot10() = 0;  // ElementFromHandleBuildCache
  virtual HRESULT STDMETHODCALLTYPE slot11() = 0;  // ElementFromPointBuildCache
  virtual HRESULT STDMETHODCALLTYPE slot12() = 0;  // GetFocusedElementBuildCache
  virtual HRESULT STDMETHODCALLTYPE slot13() = 0;  // CreateTreeWalker
  virtual HRESULT STDMETHODCALLTYPE slot14() = 0;  // get_ControlViewWalker
  virtual HRESULT STDMETHODCALLTYPE slot15() = 0;  // get_ContentViewWalker
  virtual HRESULT STDMETHODCALLTYPE slot16() = 0;  // get_RawViewWalker
  virtual HRESULT STDMETHODCALLTYPE slot17() = 0;  // get_RawViewCondition
  virtual HRESULT STDMETHODCALLTYPE slot18() = 0;  // get_ControlViewCondition
  virtual HRESULT STDMETHODCALLTYPE slot19() = 0;  // get_ContentViewCondition
  virtual HRESULT STDMETHODCALLTYPE slot20() = 0;  // CreateCacheRequest
  // Matches every element, for a find call that should not filter.
  virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition(IUIAutomationCondition** condition) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot22() = 0;  // CreateFalseCondition
  // The VARIANT is passed by value and its type must fit the property: VT_I4 for the control type,
  // VT_BOOL with VARIANT_TRUE for the scroll pattern's availability.
  virtual HRESULT STDMETHODCALLTYPE CreatePropertyCondition(int propertyId, VARIANT value,
                                                            IUIAutomationCondition** condition) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot24() = 0;  // CreatePropertyConditionEx
  virtual HRESULT STDMETHODCALLTYPE slot25() = 0;  // CreateAndCondition
  virtual HRESULT STDMETHODCALLTYPE slot26() = 0;  // CreateAndConditionFromArray
  virtual HRESULT STDMETHODCALLTYPE slot27() = 0;  // CreateAndConditionFromNativeArray
  // Joins exactly two conditions; for three, the result of the first call becomes an operand of a
  // second.
  virtual HRESULT STDMETHODCALLTYPE CreateOrCondition(IUIAutomationCondition* first, IUIAutomationCondition* second,
                                                      IUIAutomationCondition** condition) = 0;
};

}  // namespace brivel::uia
