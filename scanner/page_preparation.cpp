#include "scan.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>

namespace {

// The page is judged in TILES_ACROSS by TILES_DOWN tiles, every
// HISTOGRAM_STEP-th pixel of a row and column counted; the paper is the
// PAPER_RANK brightest of a tile.
constexpr int TILES_ACROSS = 6;
constexpr int TILES_DOWN = 8;
constexpr int HISTOGRAM_STEP = 4;
constexpr float PAPER_RANK = 0.9F;
// How far the paper's gray may vary across a page before one threshold
// loses strokes in the dark part or lets the shadow in.
constexpr float UNEVEN_LIGHT_SPREAD = 40.0F;
// The Sauvola window is about a third of an inch, over several lines, and
// its factor the engine's own.
constexpr int SAUVOLA_WINDOWS_PER_INCH = 6;
constexpr float SAUVOLA_FACTOR = 0.34F;
constexpr int SAUVOLA_TILES = 2;
// A speck is smaller than a fiftieth of an inch both ways: the smallest
// character of a listing is several times that.
constexpr int SPECK_FRACTION_OF_INCH = 50;
// A page turned less than a degree is left as it is: the engine follows
// such lines well, and turning the gray page blurs its strokes, which costs
// more on a blurred copy than the turn does.
constexpr float SKEW_DEGREES_MIN = 1.0F;
// The paper's own gray is found by closing the page, reduced four times,
// with a square wider than a stroke, and every pixel is scaled by it: a
// stain or a shadow turns white and the strokes over it stay dark, where
// one threshold for the page took the stain's lines for ink.
constexpr int BACKGROUND_REDUCTION = 4;
constexpr int BACKGROUND_SIZE = 7;
constexpr int PAPER_WHITE = 255;
constexpr float RADIANS_PER_DEGREE = 3.14159265F / 180.0F;

// Otsu's threshold for the whole page: one tile the size of the page.
Pix *threshold_whole(Pix *gray)
{
    Pix *binary = nullptr;
    pixOtsuAdaptiveThreshold(gray, pixGetWidth(gray), pixGetHeight(gray), 0, 0, 0.0F, nullptr, &binary);
    return binary;
}

// The gray page turned upright by the skew of its lines, found on the page
// thresholded, and that threshold of the upright page in *binary.
Pix *upright_page(Pix *gray, Pix **binary)
{
    *binary = threshold_whole(gray);
    float degrees = 0.0F;
    float confidence = 0.0F;
    bool found = *binary != nullptr && pixFindSkew(*binary, &degrees, &confidence) == 0;
    if (!found || std::abs(degrees) < SKEW_DEGREES_MIN)
        return pixClone(gray);
    pixDestroy(binary);
    Pix *upright = pixRotate(gray, degrees * RADIANS_PER_DEGREE, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0);
    *binary = upright != nullptr ? threshold_whole(upright) : nullptr;
    return upright;
}

} // namespace

bool light_is_uneven(Pix *gray)
{
    NUMAA *histograms = pixGetGrayHistogramTiled(gray, HISTOGRAM_STEP, TILES_ACROSS, TILES_DOWN);
    if (histograms == nullptr)
        return false;
    float brightest = 0.0F;
    float darkest = 255.0F;
    for (int tile = 0; tile < numaaGetCount(histograms); ++tile) {
        NUMA *histogram = numaaGetNuma(histograms, tile, L_CLONE);
        float paper = 0.0F;
        if (numaHistogramGetValFromRank(histogram, PAPER_RANK, &paper) == 0) {
            brightest = std::max(brightest, paper);
            darkest = std::min(darkest, paper);
        }
        numaDestroy(&histogram);
    }
    numaaDestroy(&histograms);
    return brightest - darkest > UNEVEN_LIGHT_SPREAD;
}

Pix *prepare_page(Pix *page, int dpi)
{
    Pix *unlevelled = pixConvertTo8(page, 0);
    if (unlevelled == nullptr)
        return nullptr;
    Pix *gray = pixBackgroundNormMorph(unlevelled, nullptr, BACKGROUND_REDUCTION, BACKGROUND_SIZE, PAPER_WHITE);
    pixDestroy(&unlevelled);
    if (gray == nullptr)
        return nullptr;
    Pix *binary = nullptr;
    Pix *upright = upright_page(gray, &binary);
    pixDestroy(&gray);
    if (upright == nullptr) {
        pixDestroy(&binary);
        return nullptr;
    }
    bool uneven = light_is_uneven(upright);
    if (uneven) {
        pixDestroy(&binary);
        int half_window = std::max(2, dpi / SAUVOLA_WINDOWS_PER_INCH / 2);
        pixSauvolaBinarizeTiled(upright, half_window, SAUVOLA_FACTOR, SAUVOLA_TILES, SAUVOLA_TILES, nullptr, &binary);
    }
    int speck = std::max(2, dpi / SPECK_FRACTION_OF_INCH);
    Pix *clean = binary != nullptr
                     ? pixSelectBySize(binary, speck, speck, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, nullptr)
                     : nullptr;
    Pix *prepared = nullptr;
    if (clean != nullptr && uneven) {
        prepared = pixClone(clean);
    } else if (clean != nullptr) {
        // Under even light the engine reads the gray strokes, which it
        // reads better than a threshold's; only the specks are taken out.
        Pix *specks = pixXor(nullptr, binary, clean);
        if (specks != nullptr && pixSetMasked(upright, specks, 255) == 0)
            prepared = pixClone(upright);
        pixDestroy(&specks);
    }
    pixDestroy(&clean);
    pixDestroy(&binary);
    pixDestroy(&upright);
    return prepared;
}
