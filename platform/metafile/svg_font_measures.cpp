// The renderer's fonts measured through the same font map it draws with:
// Pango's on cairo (fontconfig's choice of a face for a family), the
// measures read from the chosen face's own tables by HarfBuzz.

#include "platform/metafile/svg_font_measures.h"

#include <pango/pangocairo.h>
#include <hb-ot.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// The family the renderer draws a text with when the SVG names none.
constexpr const char* RendererDefault = "Times New Roman";
// Fonts remembered at most; a file naming more starts afresh.
constexpr size_t Remembered = 256;

using TKey = std::tuple<std::string, int, bool>;

struct TKnown {
    bool Found = false;
    TSvgFontMeasures Measures;
};

std::mutex KnownLock;
std::map<TKey, TKnown>& Known()
{
    static std::map<TKey, TKnown> Map;
    return Map;
}

bool Measure(const std::string& Family, int Weight, bool Italic, TSvgFontMeasures& Out)
{
    PangoFontMap* Map = pango_cairo_font_map_get_default();  // the thread's, not ours to free
    if (Map == nullptr)
        return false;
    PangoContext* Context = pango_font_map_create_context(Map);
    PangoFontDescription* Description = pango_font_description_new();
    pango_font_description_set_family(Description, Family.empty() ? RendererDefault : Family.c_str());
    pango_font_description_set_weight(Description, PangoWeight(std::clamp(Weight, 100, 900)));
    pango_font_description_set_style(Description, Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(Description, 100 * PANGO_SCALE);
    PangoFont* Font = pango_font_map_load_font(Map, Context, Description);
    pango_font_description_free(Description);
    g_object_unref(Context);
    if (Font == nullptr)
        return false;
    bool Found = false;
    if (hb_font_t* Drawn = pango_font_get_hb_font(Font)) {
        // The face's measures in its own units: a font of its units per em.
        hb_face_t* Face = hb_font_get_face(Drawn);
        const unsigned Units = hb_face_get_upem(Face);
        hb_font_t* InUnits = hb_font_create(Face);
        hb_font_set_scale(InUnits, int(Units), int(Units));
        hb_position_t Ascent = 0, Descent = 0;
        const bool Clipping =
            hb_ot_metrics_get_position(InUnits, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT, &Ascent) &&
            hb_ot_metrics_get_position(InUnits, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT, &Descent) &&
            Ascent > 0;
        if (!Clipping) {
            hb_ot_metrics_get_position_with_fallback(InUnits, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &Ascent);
            hb_ot_metrics_get_position_with_fallback(InUnits, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &Descent);
            Descent = -Descent;
        }
        hb_font_destroy(InUnits);
        // A face's measures within a few ems of its baseline; others are
        // no measure of where it draws.
        const double Em = Units;
        if (Units > 0 && Ascent > 0 && Ascent <= 4 * Em && Descent >= 0 && Descent <= 4 * Em) {
            Out.Ascent = Ascent / Em;
            Out.Descent = Descent / Em;
            Found = true;
        }
    }
    g_object_unref(Font);
    return Found;
}

}  // namespace

bool SvgFontMeasuresOf(const std::string& Family, int Weight, bool Italic, TSvgFontMeasures& Out)
{
    const TKey Key{Family, Weight, Italic};
    {
        std::lock_guard<std::mutex> Hold(KnownLock);
        const auto It = Known().find(Key);
        if (It != Known().end()) {
            if (It->second.Found)
                Out = It->second.Measures;
            return It->second.Found;
        }
    }
    TKnown Now;
    Now.Found = Measure(Family, Weight, Italic, Now.Measures);
    std::lock_guard<std::mutex> Hold(KnownLock);
    if (Known().size() >= Remembered)
        Known().clear();
    Known().emplace(Key, Now);
    if (Now.Found)
        Out = Now.Measures;
    return Now.Found;
}
