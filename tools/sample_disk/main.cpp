// Draws the sample disk's pictures and writes them under data/: icons in
// icons/ (1, 4, 8, 24 and 32-bit DIB entries, PNG entries, several images in
// one file) and bitmaps in images/ (every depth, RLE8, RLE4, bit fields,
// top-down, OS/2 and V5 headers), among them images/flower16.bmp, 640 x 480
// in the 16 VGA colours; and the disk's few text files.
//
// Usage: make_sample_disk DATA_DIR. Everything is drawn here from simple
// shapes; the output is the same on every run.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tools/sample_disk/icon_art.h"
#include "tools/sample_disk/palettes.h"
#include "tools/sample_disk/picture_files.h"
#include "tools/sample_disk/scenes.h"

using namespace sample_disk;

// Returns 2 for a wrong command line, 1 when drawing or writing throws, and 0 on success. Files
// written before a failure stay on the disk.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_disk DATA_DIR\n");
        return 2;
    }
    try {
        const std::filesystem::path data = argv[1];
        const auto icons = data / "icons", pictures = data / "images";
        // Creates missing parents as well, so DATA_DIR need not exist. The directories must be
        // there before writeFile, which only opens the file.
        std::filesystem::create_directories(icons);
        std::filesystem::create_directories(pictures);

        for (const SampleIcon& icon : sampleIcons()) writeFile(icons / icon.fileName, makeIco(icon.images));

        // Sixteen fixed colours are few for a scene, so this picture asks for a dither spread of
        // 60, which shifts pixels by up to about 28 either way before matching.
        writeFile(pictures / "flower16.bmp",
                  makeBmp(flowerScene(), vgaPalette(), {4, Header::Info, Encoding::Plain, false, 60}));
        // Kept in a variable because it is needed twice, for the palette and for the pixels.
        // ownPalette throws above 256 colours, so a scene stored this way has to stay within that
        // number or the run ends with status 1.
        const Canvas sunset = sunsetScene();
        writeFile(pictures / "sunset.bmp",
                  makeBmp(sunset, ownPalette(sunset), {8, Header::Info, Encoding::Rle}));
        // From 16 bits up the pixels hold their own colours and makeBmp ignores the palette, hence
        // the empty one.
        writeFile(pictures / "boat24.bmp", makeBmp(boatScene(), {}, {24}));
        // The order matters: the cream colour becomes bit 0 and the dark blue bit 1.
        writeFile(pictures / "tiles1.bmp",
                  makeBmp(tilesScene(), {rgb(250, 240, 200), rgb(20, 30, 110)}, {1}));
        writeFile(pictures / "hills565.bmp",
                  makeBmp(hillsScene(), {}, {16, Header::Info, Encoding::BitFields565}));
        // The V5 header carries an alpha mask, so the fourth byte of each pixel is declared as
        // alpha.
        writeFile(pictures / "glass32.bmp", makeBmp(glassScene(), {}, {32, Header::V5}));
        // With 4 bits per pixel the same Rle setting selects RLE4, where the sunset's 8 bits
        // select RLE8.
        writeFile(pictures / "rainbow4.bmp",
                  makeBmp(rainbowScene(), vgaPalette(), {4, Header::Info, Encoding::Rle}));
        writeFile(pictures / "rings8.bmp", makeBmp(ringsScene(), cubePalette(), {8, Header::Os2Core}));
        // The last option, true, stores the top row first; makeBmp signals that with a negative
        // height.
        writeFile(pictures / "kite.bmp", makeBmp(kiteScene(), {}, {24, Header::Info, Encoding::Plain, true}));
        // Texts are written here with plain \n; writeText turns these into DOS line ends.
        writeText(data / "README.TXT",
                  "SAMPLE DISK\n"
                  "===========\n\n"
                  "This disk holds pictures and a few files for the K_VIS demonstration\n"
                  "programs:\n\n"
                  "  ICONS\\    icons for ICONSHOW (1, 4, 8, 24 and 32-bit, PNG entries)\n"
                  "  IMAGES\\   bitmaps for BMPSHOW; FLOWER16.BMP is TEXTDEMO's background\n"
                  "  DOCS\\     notes to browse with FILEPICK\n");
        // Also creates docs, which the next two files need, so this has to come before them.
        std::filesystem::create_directories(data / "docs" / "old");
        writeText(data / "docs" / "formats.txt",
                  "Picture formats on this disk\n\n"
                  "Icons (.ICO): one or more images each; the driver shows the one that\n"
                  "fits 32 x 32 best. Bitmaps (.BMP): 1, 4, 8, 16, 24 and 32 bits per\n"
                  "pixel, some compressed with RLE8 or RLE4, one stored top-down, two\n"
                  "with OS/2 headers.\n");
        writeText(data / "docs" / "keys.txt",
                  "Keys in the demonstration programs\n\n"
                  "TAB      leaves an edit box\n"
                  "ENTER    chooses the marked row of a list\n"
                  "any key  ends ICONSHOW, BMPSHOW, TEXTDEMO and DRAWDEMO\n");
        writeText(data / "docs" / "old" / "history.txt",
                  "An older note, kept to give FILEPICK a directory two levels deep.\n");
        // As with the sunset, one canvas serves both the palette and the pixels, and the
        // 256-colour limit applies.
        const Canvas chess = chessScene();
        writeFile(pictures / "chess.bmp", makeBmp(chess, ownPalette(chess), {8, Header::Os2V2}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_sample_disk: %s\n", error.what());
        return 1;
    }
    return 0;
}
