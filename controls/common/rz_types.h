#pragma once

// Enumerations and small sets shared by the controls of the kit: frame styles
// and sides, gradient directions, the frame controller's property names and
// the styles several controls publish. Included through controls/RzCommon.h.

#include <cstdint>

#include "platform/system/sets.h"

// Frame styles in their stored ordinal order.
enum TFrameStyleEx : uint8_t {
    fsNone,
    fsFlat,
    fsGroove,
    fsBump,
    fsLowered,
    fsButtonDown,
    fsRaised,
    fsButtonUp,
    fsStatus,
    fsPopup,
    fsFlatBold,
    fsFlatRounded
};

// The subrange fsNone..fsFlatBold: the styles a frame controller and the edit
// controls accept (no rounded frame). It shares the enumeration, so
// IsFrameStyle tells whether a value lies in the subrange.
using TFrameStyle = TFrameStyleEx;
constexpr bool IsFrameStyle(TFrameStyleEx style) { return style <= fsFlatBold; }

enum TSide : uint8_t { sdLeft, sdTop, sdRight, sdBottom };

// Sets are the platform's TSet (bit k for ordinal k): TSides has left 1,
// top 2, right 4, bottom 8.
using TSides = TSet<TSide>;
inline constexpr TSides sdAllSides{sdLeft, sdTop, sdRight, sdBottom};

enum TFramingPreference : uint8_t { fpCustomFraming, fpXPThemes };

// The frame controller's properties, by ordinal; fcpAll stands for all of them.
enum TRzFrameControllerProperty : uint8_t {
    fcpColor,
    fcpFocusColor,
    fcpDisabledColor,
    fcpReadOnlyColor,
    fcpReadOnlyColorOnFocus,
    fcpParentColor,
    fcpFlatButtonColor,
    fcpFlatButtons,
    fcpFrameColor,
    fcpFrameHotColor,
    fcpFrameHotTrack,
    fcpFrameHotStyle,
    fcpFrameSides,
    fcpFrameStyle,
    fcpFrameVisible,
    fcpFramingPreference,
    fcpAll
};

// The subrange fcpColor..fcpFramingPreference (one bit each in the mask below).
using TRzFrameControllerPropertyConnection = TRzFrameControllerProperty;

// Which controller properties reach a control: bit k for ordinal k, default
// all sixteen (65535).
using TRzFrameControllerNotifications = TSet<TRzFrameControllerProperty>;
inline constexpr TRzFrameControllerNotifications fcpAllNotifications =
    TRzFrameControllerNotifications::FromMask(0xFFFF);

// Gradient fill directions, in ordinal order.
enum TGradientDirection : uint8_t {
    gdDiagonalUp,
    gdDiagonalDown,
    gdHorizontalEnd,
    gdHorizontalCenter,
    gdHorizontalBox,
    gdVerticalEnd,
    gdVerticalCenter,
    gdVerticalBox,
    gdSquareBox,
    gdBigSquareBox
};

// Where a panel's gradient colours come from.
enum TRzGradientColorStyle : uint8_t { gcsSystem, gcsMSOffice, gcsCustom };

// Plain face (the first two) or gradient face.
enum TRzVisualStyle : uint8_t { vsClassic, vsWinXP, vsGradient };

enum TOrientation : uint8_t { orHorizontal, orVertical };

// Progress bar drawing styles.
enum TBarStyle : uint8_t { bsTraditional, bsLED, bsGradient };

// Text looks of labels.
enum TTextStyle : uint8_t { tsNormal, tsRaised, tsRecessed, tsShadow };

// Vertical placement of a caption.
enum TAlignmentVertical : uint8_t { avTop, avCenter, avBottom };

// Settings storage of TRzRegIniFile.
enum TRzPathType : uint8_t { ptIniFile, ptRegistry };
enum TRzRegKey : uint8_t {
    hkeyClassesRoot,
    hkeyCurrentUser,
    hkeyLocalMachine,
    hkeyUsers,
    hkeyPerformanceData,
    hkeyCurrentConfig,
    hkeyDynData
};
enum TRzRegAccessKey : uint8_t {
    keyQueryValue,
    keySetValue,
    keyCreateSubKey,
    keyEnumerateSubKeys,
    keyNotify,
    keyCreateLink,
    keyRead,
    keyWrite,
    keyExecute,
    keyAllAccess
};
using TRzRegAccess = TSet<TRzRegAccessKey>;
