#pragma once

// The XMP packet of JPEG files: an APP1 segment holding the XMP namespace
// identifier, a zero byte and the packet text.

#include <cstdint>
#include <vector>

class TIOParamsVals;

// The identifier and its zero byte that open an XMP APP1 payload.
constexpr char IEXmpNamespace[] = "http://ns.adobe.com/xap/1.0/";
constexpr int32_t IEXmpHeaderSize = 29;

// The start of the packet inside an APP1 payload of Length bytes (just past
// the identifier's zero byte), or nullptr when it is no XMP block: shorter
// than 30 bytes, another identifier, or no zero byte inside the payload.
const uint8_t* FindXmpPacket(const void* Data, int64_t Length);
// Params.XmpInfo := the packet; false when the payload is no XMP block.
bool LoadXmpBlock(const void* Data, int64_t Length, TIOParamsVals& Params);
// The APP1 payload for Params.XmpInfo.
std::vector<uint8_t> BuildXmpBlock(const TIOParamsVals& Params);
