/*
 * Lays out text as textured quads plus per-character and per-line records, and measures its
 * preferred size. Text is decoded, ParseRich marks colour tags, ShapeText gets glyphs and advances
 * at a pixel size, and BreakLines cuts the result into lines. Populate then picks the size and the
 * lines to keep, requests their glyphs from the font, and places them. Layout runs in pixels and
 * results are divided by the scale factor. Characters are indexed in two ways, by source position
 * and by position among the non-tag characters, with Shaped::vis mapping the second to the first.
 */
#include "engine/text/TextGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "engine/text/Font.h"
#include "engine/text/Utf8.h"

namespace Engine {

// Populate reuses its last result when this returns true, so a new setting that affects layout
// must be compared here or changes to it would be ignored. Fonts compare by pointer, floats
// exactly.
bool TextGenerationSettings::operator==(const TextGenerationSettings& o) const {
    return font == o.font && color == o.color && fontSize == o.fontSize && lineSpacing == o.lineSpacing &&
           richText == o.richText && scaleFactor == o.scaleFactor && fontStyle == o.fontStyle &&
           textAnchor == o.textAnchor && alignByGeometry == o.alignByGeometry &&
           resizeTextForBestFit == o.resizeTextForBestFit && resizeTextMinSize == o.resizeTextMinSize &&
           resizeTextMaxSize == o.resizeTextMaxSize && verticalOverflow == o.verticalOverflow &&
           horizontalOverflow == o.horizontalOverflow && generationExtents.x == o.generationExtents.x &&
           generationExtents.y == o.generationExtents.y && pivot.x == o.pivot.x && pivot.y == o.pivot.y;
}

namespace {

// Slack in pixels for the fit tests, so that rounding in summed advances does not break a line
// that fits exactly.
constexpr float kEps = 0.01f;

// One per source code point, tags included, so an index into this array is also an index into the
// decoded text.
struct RichChar {
    char32_t cp = 0;
    Color32 color;
    bool tag = false;
};

int HexDigit(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

// Parses "#rrggbb" or "#rrggbbaa", optionally in quotes.
bool ParseColor(std::u32string_view v, Color32& out) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
    // Alpha stays 255 when only six digits are given. The loop reads digit pairs: "#ff8000" gives
    // 255, 128, 0.
    uint8_t ch[4] = {0, 0, 0, 255};
    for (size_t k = 0; k + 1 < v.size(); k += 2) {
        const int hi = HexDigit(v[k + 1]), lo = (k + 2 < v.size()) ? HexDigit(v[k + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        ch[k / 2] = uint8_t(hi * 16 + lo);
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

// Only the text is lowered, and only for ASCII letters, so the prefix must be passed in lower
// case.
bool StartsWith(const std::u32string& s, size_t at, std::u32string_view prefix) {
    if (at + prefix.size() > s.size()) return false;
    for (size_t k = 0; k < prefix.size(); ++k) {
        char32_t c = s[at + k];
        if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
        if (c != prefix[k]) return false;
    }
    return true;
}

// A tag's colour replaces the base colour; its alpha is scaled by the base
// alpha so that fading a text fades its coloured words too. Malformed tags
// and a close without an open stay visible as plain characters.
std::vector<RichChar> ParseRich(const std::u32string& s, Color32 base, bool rich) {
    std::vector<RichChar> out(s.size());
    std::vector<Color32> stack;
    size_t i = 0;
    while (i < s.size()) {
        if (rich && s[i] == '<') {
            if (StartsWith(s, i, U"<color=")) {
                const size_t close = s.find('>', i);
                Color32 c;
                if (close != std::u32string::npos &&
                    ParseColor(std::u32string_view(s).substr(i + 7, close - i - 7), c)) {
                    // Rounded division by 255: an opaque tag keeps the base alpha exactly, and 128
                    // over a base of 128 gives 64.
                    c.a = uint8_t((int(c.a) * int(base.a) + 127) / 255);
                    // Nested tags stack up, and a close returns to the enclosing colour. Alpha is
                    // scaled by the base only, not by the enclosing tag.
                    stack.push_back(c);
                    for (size_t k = i; k <= close; ++k) out[k] = {s[k], base, true};
                    i = close + 1;
                    continue;
                }
            } else if (!stack.empty() && StartsWith(s, i, U"</color>")) {
                stack.pop_back();
                // Tag characters keep their slots, eight for a closing tag, so that source indices
                // do not shift.
                for (size_t k = i; k < i + 8; ++k) out[k] = {s[k], base, true};
                i += 8;
                continue;
            }
        }
        out[i] = {s[i], stack.empty() ? base : stack.back(), false};
        ++i;
    }
    return out;
}

bool IsBreakSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A); }
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }
bool IsWhite(char32_t c) { return IsBreakSpace(c) || c == '\n' || c == '\r'; }

// Shaping result for one pixel size. adv, gFirst and gCount run parallel to vis; the glyphs of
// visible character v are the gCount[v] entries of glyphs that start at gFirst[v].
struct Shaped {
    struct G {
        uint32_t glyph;
        float pen;  // offset from the character's pen position
        float xOff, yOff;
    };
    int px = 0;
    FaceMetrics metrics;
    std::vector<int> vis;   // text indices of the visible (non-tag) characters
    std::vector<float> adv; // per visible character
    std::vector<int> gFirst, gCount;
    std::vector<G> glyphs;
};

// Shapes each stretch between control characters in one call, so kerning works across colour tags,
// then assigns the glyphs back to characters by cluster. A character that received no glyph keeps
// a zero advance, unless it is a tab.
Shaped ShapeText(Font& font, const std::vector<RichChar>& chars, int px, FontStyle style) {
    Shaped sh;
    sh.px = px;
    sh.metrics = font.Metrics(px);
    for (int i = 0; i < int(chars.size()); ++i)
        if (!chars[size_t(i)].tag) sh.vis.push_back(i);
    const size_t n = sh.vis.size();
    sh.adv.assign(n, 0.0f);
    sh.gFirst.assign(n, 0);
    sh.gCount.assign(n, 0);
    float tabWidth = 0;
    std::vector<std::vector<Shaped::G>> perChar(n);

    // Runs of printable characters are shaped together; control characters
    // (line breaks, tabs, CR) draw nothing.
    size_t i = 0;
    std::u32string run;
    while (i < n) {
        const char32_t cp = chars[size_t(sh.vis[i])].cp;
        if (IsControl(cp)) {
            if (cp == '\t') {
                // Measured once, at the first tab. A tab is a fixed advance of four spaces, not a
                // jump to a tab stop; if the space yields no glyph, 0.3 of the pixel size stands
                // in, so 24 px at size 20.
                if (tabWidth == 0) {
                    auto sp = font.Shape(U" ", px, style);
                    tabWidth = 4.0f * (sp.empty() ? float(px) * 0.3f : sp[0].xAdvance);
                }
                sh.adv[i] = tabWidth;
            }
            ++i;
            continue;
        }
        size_t j = i;
        run.clear();
        while (j < n && !IsControl(chars[size_t(sh.vis[j])].cp)) run.push_back(chars[size_t(sh.vis[j++])].cp);
        for (const ShapedGlyph& g : font.Shape(run, px, style)) {
            // Clusters count from the start of the run: cluster 2 in a run that starts at visible
            // character 5 belongs to character 7.
            const size_t c = i + std::min<size_t>(g.cluster, run.size() - 1);
            // The advance gathered so far is this glyph's pen offset, so several glyphs of one
            // character follow one another. It must be read before the advance is added.
            perChar[c].push_back({g.glyphIndex, sh.adv[c], g.xOffset, g.yOffset});
            sh.adv[c] += g.xAdvance;
        }
        i = j;
    }
    for (size_t c = 0; c < n; ++c) {
        sh.gFirst[c] = int(sh.glyphs.size());
        sh.gCount[c] = int(perChar[c].size());
        sh.glyphs.insert(sh.glyphs.end(), perChar[c].begin(), perChar[c].end());
    }
    return sh;
}

struct Line {
    int begin = 0, end = 0;  // visible characters [begin, end), trailing white space and the break included
    int contentEnd = 0;      // end without trailing white space
    float width = 0;         // advance width of [begin, contentEnd)
};

struct Broken {
    std::vector<Line> lines;
    bool forced = false;  // a word had to be split
    float maxWidth = 0;
};

// Greedy line breaking in a single pass. The width test applies only to characters that are
// neither spaces nor controls; an infinite maxW leaves line feeds as the only breaks. Lines cover
// all visible characters without gaps, as each starts where the last one ended.
Broken BreakLines(const Shaped& sh, const std::vector<RichChar>& chars, float maxW) {
    Broken out;
    const int n = int(sh.vis.size());
    auto cpAt = [&](int v) { return chars[size_t(sh.vis[size_t(v)])].cp; };
    auto push = [&](int b, int e) {
        Line l;
        l.begin = b;
        l.end = e;
        int ce = e;
        while (ce > b && IsWhite(cpAt(ce - 1))) --ce;
        l.contentEnd = ce;
        for (int k = b; k < ce; ++k) l.width += sh.adv[size_t(k)];
        out.maxWidth = std::max(out.maxWidth, l.width);
        out.lines.push_back(l);
    };
    // start is the first character of the open line, x its advance so far, and bp the index just
    // after its last break space, or -1 when there is none.
    int start = 0, bp = -1;
    float x = 0;
    int i = 0;
    while (i < n) {
        const char32_t cp = cpAt(i);
        // The line feed belongs to the line it ends. "a\n" gives two lines, the second empty,
        // through the push after the loop.
        if (cp == '\n') {
            push(start, i + 1);
            start = i + 1;
            x = 0;
            bp = -1;
            ++i;
            continue;
        }
        // Spaces widen the line but do not trigger a break, so trailing ones may hang past the
        // edge; push leaves them out of the width.
        if (IsBreakSpace(cp) || IsControl(cp)) {
            x += sh.adv[size_t(i)];
            if (IsBreakSpace(cp)) bp = i + 1;
            ++i;
            continue;
        }
        // With 10 px characters and maxW 50, "abc defg" reaches 60 at the e. The line "abc " is
        // pushed with width 30, d is carried over with x = 10, and e is tested again. Requiring i
        // > start lets a line take at least one character even at width 0, so the loop moves on.
        if (x + sh.adv[size_t(i)] > maxW + kEps && i > start) {
            // Breaking after leading spaces alone would leave a blank line, so a break point
            // counts only if something other than white space precedes it.
            bool wordBefore = false;
            for (int k = start; k < bp && !wordBefore; ++k) wordBefore = !IsWhite(cpAt(k));
            if (bp > start && wordBefore) {
                push(start, bp);
                start = bp;
                x = 0;
                for (int k = bp; k < i; ++k) x += sh.adv[size_t(k)];
                bp = -1;
                continue;  // the carried-over word may still be too long
            }
            // With no usable break point the word is split before this character. If only white
            // space precedes it, the character is placed here although it is too wide.
            bool inkBefore = false;
            for (int k = start; k < i && !inkBefore; ++k) inkBefore = !IsWhite(cpAt(k));
            if (inkBefore) {
                push(start, i);
                start = i;
                x = 0;
                bp = -1;
                out.forced = true;
                continue;
            }
        }
        x += sh.adv[size_t(i)];
        ++i;
    }
    // Pushed even when empty, so empty text has one line and a preferred height of one line.
    push(start, n);
    return out;
}

// Spacing applies between lines, not to the first: line height 20, spacing 1.5 and three lines
// give 20 + 2 x 30 = 80.
float BlockHeight(const FaceMetrics& m, float lineSpacing, int lines) {
    if (lines <= 0) return 0;
    return m.lineHeight + float(lines - 1) * m.lineHeight * lineSpacing;
}

// Size 14 at scale 1.5 becomes 21 px. The clamp keeps at least one pixel for tiny scales.
int PixelSizeFor(const Font& font, int size, float scale) {
    const float s = float(size > 0 ? size : font.fontSize()) * (scale > 0 ? scale : 1.0f);
    return std::clamp(int(std::lround(s)), 1, Font::kMaxPixelSize);
}

}  // namespace

// Measures the widest line with no width limit, whatever the wrap mode, and leaves out trailing
// white space.
float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings) {
    if (!settings.font) return 0;
    const float scale = settings.scaleFactor > 0 ? settings.scaleFactor : 1.0f;
    const auto chars = ParseRich(Utf8::Decode(text), Color32(settings.color), settings.richText);
    const Shaped sh = ShapeText(*settings.font, chars, PixelSizeFor(*settings.font, settings.fontSize, scale),
                                settings.fontStyle);
    return BreakLines(sh, chars, std::numeric_limits<float>::infinity()).maxWidth / scale;
}

// Depends on generationExtents.x when wrapping, so the width has to be set before the height is
// asked for. All lines count here, as truncation is not applied.
float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings) {
    if (!settings.font) return 0;
    const float scale = settings.scaleFactor > 0 ? settings.scaleFactor : 1.0f;
    const auto chars = ParseRich(Utf8::Decode(text), Color32(settings.color), settings.richText);
    const Shaped sh = ShapeText(*settings.font, chars, PixelSizeFor(*settings.font, settings.fontSize, scale),
                                settings.fontStyle);
    const float maxW = settings.horizontalOverflow == HorizontalWrapMode::Wrap
                           ? std::max(0.0f, settings.generationExtents.x * scale)
                           : std::numeric_limits<float>::infinity();
    const Broken br = BreakLines(sh, chars, maxW);
    return BlockHeight(sh.metrics, settings.lineSpacing, int(br.lines.size())) / scale;
}

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& settings) {
    // The font revision is part of the check, so a layout is rebuilt after the font reports a
    // change even if text and settings are the same.
    if (valid_ && settings.font && text == text_ && settings == settings_ &&
        settings.font->revision() == revision_)
        return true;

    // Results are built in locals and swapped in at the end, so the previous arrays stay whole
    // while the font is working.
    std::vector<UIVertex> verts;
    std::vector<UICharInfo> infos;
    std::vector<UILineInfo> lineInfos;
    std::vector<int> quadChars;
    int visibleChars = 0;

    const float scale = settings.scaleFactor > 0 ? settings.scaleFactor : 1.0f;
    const Vector2 ext = settings.generationExtents;
    const Rect rect(-settings.pivot.x * ext.x, -settings.pivot.y * ext.y, ext.x, ext.y);

    if (!settings.font) {
        verts_.clear();
        characters_.clear();
        lines_.clear();
        quadChars_.clear();
        visibleChars_ = 0;
        rect_ = rect;
        // Not marked valid, so the next call does not take this empty result for a cached one.
        valid_ = false;
        return false;
    }
    Font& font = *settings.font;
    const std::u32string src = Utf8::Decode(text);
    const auto chars = ParseRich(src, Color32(settings.color), settings.richText);
    const float W = std::max(0.0f, ext.x * scale), H = std::max(0.0f, ext.y * scale);
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
    const float maxW = wrap ? W : std::numeric_limits<float>::infinity();

    // Size: the asked one, or the largest of the best-fit range that fits.
    int size = settings.fontSize;
    Shaped sh;
    Broken br;
    if (settings.resizeTextForBestFit) {
        // Reversed limits are swapped and raised to at least 1; a size of 0 would otherwise select
        // the font's default size.
        int lo = std::min(settings.resizeTextMinSize, settings.resizeTextMaxSize);
        int hi = std::max(settings.resizeTextMinSize, settings.resizeTextMaxSize);
        lo = std::max(lo, 1);
        hi = std::max(hi, lo);
        // A size fails if the block is too tall or a word had to be split. Without wrapping, the
        // widest line is checked as well, since nothing else limits it.
        auto fits = [&](int s) {
            Shaped t = ShapeText(font, chars, PixelSizeFor(font, s, scale), settings.fontStyle);
            Broken b = BreakLines(t, chars, maxW);
            const bool ok = BlockHeight(t.metrics, settings.lineSpacing, int(b.lines.size())) <= H + kEps &&
                            !b.forced && (wrap || b.maxWidth <= W + kEps);
            return ok;
        };
        // Binary search that treats a failing size as ruling out the larger ones. Starting from lo
        // means the smallest size is used when none fits. Each probe shapes the whole text; the
        // range 10 to 40 needs at most five probes.
        int best = lo;
        int a = lo, b = hi;
        while (a <= b) {
            const int mid = a + (b - a) / 2;
            if (fits(mid)) {
                best = mid;
                a = mid + 1;
            } else {
                b = mid - 1;
            }
        }
        size = best;
    }
    const int px = PixelSizeFor(font, size, scale);
    sh = ShapeText(font, chars, px, settings.fontStyle);
    br = BreakLines(sh, chars, maxW);
    const FaceMetrics& m = sh.metrics;
    const float lineStep = m.lineHeight * settings.lineSpacing;

    // Counts whole lines from the top: with H 50, line height 20 and spacing 1, two lines take 40
    // and a third would need 60. The count can be 0.
    int kept = int(br.lines.size());
    if (settings.verticalOverflow == VerticalWrapMode::Truncate) {
        kept = 0;
        while (kept < int(br.lines.size()) && BlockHeight(m, settings.lineSpacing, kept + 1) <= H + kEps) ++kept;
    }

    // Glyphs of the kept lines into the atlas. A handler of the atlas-rebuilt
    // event may repack the atlas under us, so check and ask again if needed.
    std::vector<uint32_t> need;
    {
        // Requests each glyph once, in order of first use, however often it is repeated in the
        // kept lines.
        std::unordered_set<uint32_t> seen;
        for (int l = 0; l < kept; ++l)
            for (int v = br.lines[size_t(l)].begin; v < br.lines[size_t(l)].end; ++v)
                for (int g = 0; g < sh.gCount[size_t(v)]; ++g) {
                    const uint32_t gi = sh.glyphs[size_t(sh.gFirst[size_t(v)] + g)].glyph;
                    if (seen.insert(gi).second) need.push_back(gi);
                }
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        font.RequestGlyphs(need, px, settings.fontStyle);
        bool all = true;
        for (uint32_t g : need)
            if (!font.FindGlyph(g, px, settings.fontStyle)) {
                all = false;
                break;
            }
        if (all) break;
    }

    // Vertical placement of the block.
    const float blockH = BlockHeight(m, settings.lineSpacing, std::max(kept, 1));
    const float rxMin = rect.xMin() * scale, ryMin = rect.yMin() * scale;
    const float rxMax = rect.xMax() * scale, ryMax = rect.yMax() * scale;
    float top = ryMax;
    // y points up, so the block hangs down from top. For the middle band with ryMin -50, H 100 and
    // block height 40, top is 20 and the block ends at -20.
    switch (VerticalIndex(settings.textAnchor)) {
        case 1: top = ryMin + (H + blockH) * 0.5f; break;
        case 2: top = ryMin + blockH; break;
        default: break;
    }
    // Centres the ascent-to-descent span in the line height: with 24, 15 and -5 the baseline lies
    // 17 below the top, leaving 2 px above and 2 px below.
    const float firstBaseline = top - (m.lineHeight + m.ascent + m.descent) * 0.5f;

    // Word numbers, over visible characters.
    std::vector<int> word(chars.size(), -1);
    {
        int w = -1;
        bool in = false;
        for (size_t k = 0; k < chars.size(); ++k) {
            // A tag does not end a word, so a word coloured halfway through keeps one number.
            if (chars[k].tag) continue;
            if (IsWhite(chars[k].cp) || IsControl(chars[k].cp)) {
                in = false;
                continue;
            }
            if (!in) {
                ++w;
                in = true;
            }
            word[k] = w;
        }
    }

    // One record per source code point plus one for the position after the last.
    infos.assign(src.size() + 1, UICharInfo{});
    std::vector<bool> placed(src.size() + 1, false);
    const int hAlign = HorizontalIndex(settings.textAnchor);
    float endX = rxMin, endTop = top;
    int endLine = kept > 0 ? 0 : -1;

    // Dropped lines are walked too: their characters still get cursor positions, but line -1 and
    // no quads.
    for (int l = 0; l < int(br.lines.size()); ++l) {
        const Line& line = br.lines[size_t(l)];
        const bool keep = l < kept;
        const float lineTop = top - float(l) * lineStep;
        // Computed from the line number rather than by adding up rounded steps, so rounding errors
        // do not accumulate down the block.
        const float baseline = std::round(firstBaseline - float(l) * lineStep);

        // Width used for alignment: advances, or the ink of the glyphs.
        float width = line.width, inkOffset = 0;
        // Finds the leftmost and rightmost ink of the line. Ink from 2 to 42 gives width 40 and
        // offset -2, which puts the first inked pixel on the aligned edge. A line without ink
        // keeps its advance width, because minX stays above maxX.
        if (settings.alignByGeometry && keep) {
            float minX = std::numeric_limits<float>::infinity(), maxX = -minX, pen = 0;
            for (int v = line.begin; v < line.contentEnd; ++v) {
                for (int g = 0; g < sh.gCount[size_t(v)]; ++g) {
                    const Shaped::G& sg = sh.glyphs[size_t(sh.gFirst[size_t(v)] + g)];
                    const Font::Glyph* fg = font.FindGlyph(sg.glyph, px, settings.fontStyle);
                    if (!fg || fg->width == 0) continue;
                    const float x0 = pen + sg.pen + sg.xOff + float(fg->left);
                    minX = std::min(minX, x0);
                    maxX = std::max(maxX, x0 + float(fg->width));
                }
                pen += sh.adv[size_t(v)];
            }
            if (minX <= maxX) {
                width = maxX - minX;
                inkOffset = -minX;
            }
        }
        float x0 = rxMin;
        if (hAlign == 1) x0 = (rxMin + rxMax) * 0.5f - width * 0.5f;
        else if (hAlign == 2) x0 = rxMax - width;
        x0 = std::round(x0 + inkOffset);

        if (keep) {
            UILineInfo li;
            // An empty last line has no character of its own, so it starts at the end of the
            // source text.
            li.startCharIdx = line.begin < int(sh.vis.size()) ? sh.vis[size_t(line.begin)] : int(src.size());
            // Tags just in front of the first character open the line.
            while (li.startCharIdx > 0 && chars[size_t(li.startCharIdx - 1)].tag) --li.startCharIdx;
            li.height = m.lineHeight / scale;
            li.topY = lineTop / scale;
            li.leading = (lineStep - m.lineHeight) / scale;
            lineInfos.push_back(li);
            // Counts trailing white space and the line break as well, but not tags.
            visibleChars += line.end - line.begin;
        }

        float pen = x0;
        for (int v = line.begin; v < line.end; ++v) {
            const int ci = sh.vis[size_t(v)];
            UICharInfo& info = infos[size_t(ci)];
            info.cursorPos = {pen / scale, lineTop / scale};
            info.charWidth = sh.adv[size_t(v)] / scale;
            info.line = keep ? l : -1;
            info.word = word[size_t(ci)];
            placed[size_t(ci)] = true;
            if (keep) {
                for (int g = 0; g < sh.gCount[size_t(v)]; ++g) {
                    const Shaped::G& sg = sh.glyphs[size_t(sh.gFirst[size_t(v)] + g)];
                    const Font::Glyph* fg = font.FindGlyph(sg.glyph, px, settings.fontStyle);
                    if (!fg || fg->width == 0 || fg->height == 0) continue;
                    // Whole pixels: the bitmap was rendered on the pixel grid.
                    const float gx0 = std::round(pen + sg.pen + sg.xOff) + float(fg->left);
                    // Bitmap top in pixels with y up; the quad extends down from here by the
                    // bitmap height.
                    const float gy1 = std::round(baseline + sg.yOff) + float(fg->top);
                    const float gx1 = gx0 + float(fg->width), gy0 = gy1 - float(fg->height);
                    Vector2 uvMin, uvMax;
                    font.GlyphUV(*fg, uvMin, uvMax);
                    UIVertex vtx;
                    vtx.color = chars[size_t(ci)].color;
                    // Points to the first quad of this character, as there may be several.
                    // quadChars maps back from quad to source character, and quad q owns the
                    // vertices from 4 x q on.
                    if (info.quad < 0) info.quad = int(quadChars.size());
                    quadChars.push_back(ci);
                    // Corners go clockwise from the top left. The larger v belongs to the upper
                    // edge, because the atlas stores its bottom row first.
                    vtx.position = {gx0 / scale, gy1 / scale, 0};
                    vtx.uv0 = {uvMin.x, uvMax.y, 0, 0};
                    verts.push_back(vtx);
                    vtx.position = {gx1 / scale, gy1 / scale, 0};
                    vtx.uv0 = {uvMax.x, uvMax.y, 0, 0};
                    verts.push_back(vtx);
                    vtx.position = {gx1 / scale, gy0 / scale, 0};
                    vtx.uv0 = {uvMax.x, uvMin.y, 0, 0};
                    verts.push_back(vtx);
                    vtx.position = {gx0 / scale, gy0 / scale, 0};
                    vtx.uv0 = {uvMin.x, uvMin.y, 0, 0};
                    verts.push_back(vtx);
                }
            }
            // The pen keeps its fraction; only the quads are rounded, so errors do not add up
            // along the line.
            pen += sh.adv[size_t(v)];
        }
        // Ends up holding the end of the last kept line, which places the final record.
        if (keep) {
            endX = pen;
            endTop = lineTop;
            endLine = l;
        }
    }

    // The end of the text, then tags: each sits where the next character starts.
    infos.back().cursorPos = {endX / scale, endTop / scale};
    infos.back().line = endLine;
    placed.back() = true;
    // Runs backwards so that a row of tags copies from the next record already filled in; the end
    // record ensures there is one. Position and line are taken over, while width, word and quad
    // are reset because a tag draws nothing.
    for (size_t k = src.size(); k-- > 0;) {
        if (placed[k]) continue;
        infos[k] = infos[k + 1];
        infos[k].charWidth = 0;
        infos[k].word = -1;
        infos[k].quad = -1;
    }
    verts_.swap(verts);
    characters_.swap(infos);
    lines_.swap(lineInfos);
    quadChars_.swap(quadChars);
    visibleChars_ = visibleChars;
    rect_ = rect;
    // Stored in font size units before scaling; 0 means best fit was off.
    bestFitSize_ = settings.resizeTextForBestFit ? size : 0;
    text_.assign(text);
    settings_ = settings;
    // Read after the glyph requests, so a revision change they caused does not make the next
    // identical call rebuild.
    revision_ = font.revision();
    valid_ = true;
    return true;
}

}  // namespace Engine
