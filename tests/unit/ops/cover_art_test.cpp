// SPDX-License-Identifier: GPL-3.0-or-later
// Covers in bulk: image headers, decoding and the area-averaging downscale, the front cover
// from each folder's image (which image, scaling, replacing only the front covers, folders
// without an image) and the covers saved as files (never replacing one).
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <optional>

#include "ops/cover_art.h"
#include "ops/image_codec.h"
#include "ops/write_tags.h"
#include "platform/file_error.h"
#include "support/image_fixture.h"
#include "tags/id3v2_access.h"
#include "tags/image_type.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

// Red rises from left to right, green from top to bottom and blue stays at 100, so a test can tell
// from one pixel where it came from. Pixels are packed three bytes each with no padding between
// rows. The max(1, ...) keeps an image one pixel wide or high from dividing by zero. With w = 64
// the last column gives 63 * 255 / 63 = 255.
RgbImage Gradient(int w, int h) {
    RgbImage image{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.pixels.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
            p[0] = uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = 100;
        }
    return image;
}

// A PNG of `w` x `h` RGBA pixels, all of `rgba`.
Bytes Png(int w, int h, std::array<uint8_t, 4> rgba) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes nothing and only sets size to the bytes it needs. The
    // second call then fills a buffer of that size. A row stride of 0 means the rows are packed
    // tightly.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    // The second call sets size to the bytes really written, so anything left over at the end is
    // dropped.
    out.resize(size);
    return out;
}

TEST(ImageHeader, SizeFromHeaderAlone) {
    const Bytes jpeg = EncodeJpeg(Gradient(7, 5), 90);
    const Bytes png = Png(9, 4, {1, 2, 3, 255});
    Bytes gif = ToBytes("GIF89a");
    // After the six signature bytes come width and height as 16-bit little-endian numbers: 12, 0
    // is 12 and 34, 0 is 34.
    Put(gif, Bytes{12, 0, 34, 0, 0, 0, 0});
    // The width sits at offset 18 and the height at offset 22, both 32-bit little-endian. F8 FF FF
    // FF reads as -8, and the expected size has its absolute value, 8.
    Bytes bmp(30, 0);
    bmp[0] = 'B', bmp[1] = 'M', bmp[18] = 16, bmp[22] = 0xF8, bmp[23] = 0xFF, bmp[24] = 0xFF,
    bmp[25] = 0xFF; // height -8: a top-down bitmap
    // Each cut leaves a valid start but no full size. In the PNG, 8 signature bytes, 4 of length
    // and 4 of chunk name put the width at bytes 16 to 19 and the height at 20 to 23, so 20 bytes
    // hold a width without a height. The result must then be nullopt, not half a size.
    const struct {
        const char* what;
        Bytes bytes;
        std::optional<ImageSize> size;
    } cases[] = {
        {"jpeg", jpeg, ImageSize{7, 5}},
        {"jpeg cut before its frame header", Bytes(jpeg.begin(), jpeg.begin() + 20), std::nullopt},
        {"png", png, ImageSize{9, 4}},
        {"png cut in IHDR", Bytes(png.begin(), png.begin() + 20), std::nullopt},
        {"gif", gif, ImageSize{12, 34}},
        {"bmp", bmp, ImageSize{16, 8}},
        {"text", ToBytes("not an image at all"), std::nullopt},
        {"empty", Bytes{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageSizeFromHeader(c.bytes.data(), c.bytes.size()), c.size) << c.what;
    // The separator is the multiplication sign, not the letter x.
    EXPECT_EQ(ImageSizeText({600, 400}), "600\u00D7400");
}

TEST(ImageCodec, DownscaleAveragesAreas) {
    // One row 0, 90, 180 into two pixels: each covers one and a half source pixels.
    RgbImage row{3, 1, {0, 0, 0, 90, 90, 90, 180, 180, 180}};
    RgbImage two = Downscale(row, 2, 1);
    // The middle pixel is shared half and half: (0 * 1 + 90 * 0.5) / 1.5 = 30 and (90 * 0.5 + 180
    // * 1) / 1.5 = 150.
    EXPECT_EQ(two.pixels, (std::vector<uint8_t>{30, 30, 30, 150, 150, 150}));
    // A black and white checkerboard halves to grey (nearest would keep black or white).
    RgbImage checker{4, 4, std::vector<uint8_t>(48)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                checker.pixels[size_t((y * 4 + x) * 3 + c)] = (x + y) % 2 ? 255 : 0;
    RgbImage grey = Downscale(checker, 2, 2);
    // Each target pixel covers two black and two white ones: 510 / 4 = 127.5, which must round up
    // to 128. Cutting off the fraction would give 127.
    EXPECT_EQ(grey.pixels, std::vector<uint8_t>(12, 128));
}

TEST(ImageCodec, FitKeepsTheAspectRatio) {
    // The longer side is brought down to max and the other follows: 1000 * 1000 / 3000 gives 333.
    // An image that already fits, 800x600, is not enlarged. For 5000x2 the height would be 0.4,
    // and it is held at 1 so that no side becomes empty.
    const struct {
        int w, h, max, outW, outH;
    } cases[] = {{3000, 3000, 1000, 1000, 1000},
                 {3000, 1500, 1000, 1000, 500},
                 {1000, 3000, 1000, 333, 1000},
                 {800, 600, 1000, 800, 600},
                 {5000, 2, 1000, 1000, 1}};
    for (const auto& c : cases) {
        int w = 0, h = 0;
        FitWithin(c.w, c.h, c.max, w, h);
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h;
    }
}

TEST(ImageCodec, DecodesJpegAndPngAndRefusesOtherBytes) {
    const RgbImage source = Gradient(64, 48);
    const RgbImage jpeg = DecodeImage(EncodeJpeg(source, 95));
    // These are ASSERTs because the pixel index below is only valid for a 64x48 image.
    ASSERT_EQ(jpeg.width, 64);
    ASSERT_EQ(jpeg.height, 48);
    // The index picks the red byte of the last pixel, which Gradient set to 255. JPEG is lossy,
    // hence the tolerance of 8.
    EXPECT_NEAR(jpeg.pixels[(47 * 64 + 63) * 3], 255, 8); // the far corner stays red-ish
    // The decoder's own scaling never goes below the size asked for.
    const RgbImage half = DecodeImage(EncodeJpeg(Gradient(400, 200), 90), 150);
    // Halving 400x200 gives 200, still at least the 150 asked for, while a quarter would give 100.
    // The caller therefore gets an image it can still scale down, not one it would have to
    // enlarge.
    EXPECT_EQ(half.width, 200);
    EXPECT_EQ(half.height, 100);
    // Transparency is composed over white.
    const RgbImage png = DecodeImage(Png(2, 2, {10, 20, 30, 0}));
    // With alpha 0 the colour 10, 20, 30 must vanish completely: all 2 * 2 * 3 = 12 bytes are
    // white.
    EXPECT_EQ(png.pixels, std::vector<uint8_t>(12, 255));
    EXPECT_EQ(DecodeImage(Png(1, 1, {10, 20, 30, 255})).pixels, (std::vector<uint8_t>{10, 20, 30}));
    // A GIF has a readable header size, as the ImageHeader test shows, but its pixels are not
    // decoded.
    EXPECT_THROW(DecodeImage(ToBytes("GIF89a....")), ImageError);
    const Bytes jpegBytes = EncodeJpeg(source, 90);
    // These bytes start like a JPEG and then stop, so the error comes from inside the decoding and
    // must still arrive as an ImageError.
    EXPECT_THROW(DecodeImage(Bytes(jpegBytes.begin(), jpegBytes.begin() + 30)), ImageError);
}

// A PNG written with libpng's full interface: `interlaced` (Adam7), `depth` 8 or 16, grey or
// RGB.
Bytes PngWith(int w, int h, bool interlaced, int depth, bool grey) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int samples = grey ? 1 : 3, bytes = depth / 8;
    std::vector<uint8_t> rows(size_t(w) * size_t(h) * size_t(samples * bytes));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < samples; ++c)
                for (int b = 0; b < bytes; ++b)
                    rows[((size_t(y) * size_t(w) + size_t(x)) * size_t(samples) + size_t(c)) *
                             size_t(bytes) +
                         size_t(b)] = uint8_t(x * 10 + y + c * 50);
    std::vector<png_bytep> pointers;
    for (int y = 0; y < h; ++y)
        pointers.push_back(rows.data() + size_t(y) * size_t(w) * size_t(samples * bytes));
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(ImageCodec, ReadsPngOfEveryLayout) {
    const struct {
        const char* what;
        bool interlaced;
        int depth;
        bool grey;
    } cases[] = {{"rgb", false, 8, false},
                 {"interlaced rgb", true, 8, false},
                 {"16-bit rgb", false, 16, false},
                 {"grey", false, 8, true},
                 {"interlaced 16-bit grey", true, 16, true}};
    for (const auto& c : cases) {
        const RgbImage image = DecodeImage(PngWith(9, 7, c.interlaced, c.depth, c.grey));
        ASSERT_EQ(image.width, 9) << c.what;
        ASSERT_EQ(image.height, 7) << c.what;
        // Pixel (4, 3): every sample x * 10 + y + c * 50 (grey: the first one everywhere).
        const uint8_t* p = image.pixels.data() + (3 * 9 + 4) * 3;
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(p[ch], 43 + (c.grey ? 0 : ch * 50)) << c.what << " channel " << ch;
    }
}

// Each cut or damaged image fails to decode, also when it would be embedded as it is; the
// images it was cut from, and other image types, pass.
TEST(ImageCodec, CutAndDamagedImagesCannotBeRead) {
    for (const DamagedImage& image : DamagedImages()) {
        const std::string mime =
            PictureMimeType(image.name.substr(image.name.size() - 4), image.bytes);
        try {
            CheckImageToEmbed("/x/" + image.name, image.bytes, mime);
            ADD_FAILURE() << image.what << " was taken";
        } catch (const FileError& e) {
            EXPECT_EQ(e.reason().rfind("the image cannot be read: /x/" + image.name + ": ", 0), 0u)
                << e.reason();
        }
        if (IsDecodableImage(image.bytes)) {
            EXPECT_THROW(DecodeImage(image.bytes, 8), ImageError) << image.what;
        }
    }
    Bytes gif = ToBytes("GIF89a");
    Put(gif, Bytes{12, 0, 34, 0, 0, 0, 0});
    const struct {
        const char* what;
        Bytes bytes;
        std::string mime;
    } fine[] = {{"jpeg", JpegImage(64, 48), "image/jpeg"},
                {"png", NoisePng(20, 10), "image/png"},
                {"png named as a jpeg", PngImage(3, 3), "image/jpeg"},
                {"gif named as a jpeg", gif, "image/jpeg"},
                {"bytes of an unknown type", ToBytes("JXL?"), "image/jxl"}};
    for (const auto& c : fine)
        EXPECT_NO_THROW(CheckImageToEmbed("/x/image", c.bytes, c.mime)) << c.what;
}

// Two album folders (and a third without an image) loaded into the ID3v2 list.
class CoverFromFolder : public OpsTest {
  protected:
    // The name may contain a folder, which is created first. Each file gets an ID3v2 tag with the
    // given frames and an ID3v1 trailer; the path of the file is returned.
    std::string song(const std::string& name, const Bytes& frames = Text23("TIT2", "Song")) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        return put(name, Mp3(Id3v2Tag(3, frames, 64), Id3v1Trailer({.title = "v1"})));
    }
    // Call this after the songs are written, since the rows come from the scan, and before run().
    // Sorting by file name fixes the row order.
    void loadAll() {
        NullProgress quiet;
        LoadFolder(cat, dir.path(), true, ScanHooks{}, quiet);
        SortRows(cat, ListId::v2, colFileName, true);
    }
    int run(const CoverFromFolderOptions& options) {
        return RunTagOperation(ctx, CoverFromFolderOperation(options), allRows(ListId::v2));
    }
    // The mutagen line of each APIC of a file, and the data of its first front cover.
    std::vector<std::string> pictures(const std::string& path) {
        std::vector<std::string> out;
        for (const std::string& line : MutagenFrames(path))
            if (line.rfind("APIC", 0) == 0)
                out.push_back(line);
        return out;
    }
    // The row is looked up by its full path, so it does not depend on the sorting.
    std::string statusOf(const std::string& name) {
        return cat.cellText(ListId::v2, FindRowByPath(cat, ListId::v2, dir.file(name)),
                            colV2Status);
    }
};

TEST_F(CoverFromFolder, TakesTheFirstNameInOrderAndScalesALargeImage) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not installed";
    // Album a: FOLDER.JPG (letter case ignored) and front.jpg; folder.jpg comes first.
    const Bytes large = EncodeJpeg(Gradient(1200, 600), 90);
    WriteFileBytes(dir.mkdir("a") + "/FOLDER.JPG", large);
    WriteFileBytes(dir.file("a/front.jpg"), EncodeJpeg(Gradient(10, 10), 90));
    // Two front covers (type 3) with a back cover (type 4) between them: the operation has to take
    // out both fronts and leave the back alone.
    Bytes withCovers = Text23("TIT2", "Old");
    Put(withCovers, Apic23(3, "image/png", "old front", Bytes(40, 7)));
    Put(withCovers, Apic23(4, "image/png", "back", Bytes(30, 8)));
    Put(withCovers, Apic23(3, "image/png", "second front", Bytes(20, 9)));
    const std::string covered = song("a/1.mp3", withCovers);
    const Bytes audio = AudioBytes(covered);
    // Album b: a small PNG named cover.png, asked for by --names; embedded as it is.
    const Bytes small = Png(50, 40, {1, 2, 3, 255});
    WriteFileBytes(dir.mkdir("b") + "/Cover.PNG", small);
    const std::string plain = song("b/2.mp3");
    // Album c: no image.
    const std::string none = song("c/3.mp3");
    const Bytes noneBefore = ReadFileBytes(none);
    loadAll();

    // The order of the names decides, not the order in the folder. Album a has no cover.png, so
    // its second name, folder.jpg, is taken; album b matches the first.
    run({.names = {"cover.png", "folder.jpg", "front.jpg"}, .maxSize = 500});

    EXPECT_EQ(statusOf("a/1.mp3"), "OK");
    // One front cover is left, with an empty description, and the back cover keeps its 30 bytes.
    // The JPEG's size is read from the file because the encoder decides it; the decoded picture is
    // checked next.
    EXPECT_EQ(pictures(covered),
              (std::vector<std::string>{
                  "APIC[3|image/jpeg|]=" + std::to_string(GetPictureOfType(covered, 3).data.size()),
                  "APIC[4|image/png|back]=30"}));
    const RgbImage embedded = DecodeImage(GetPictureOfType(covered, 3).data);
    EXPECT_EQ(embedded.width, 500);
    EXPECT_EQ(embedded.height, 250);
    EXPECT_EQ(AudioBytes(covered), audio);
    // 50x40 is within 500, so the PNG must not be encoded again: the bytes are identical.
    EXPECT_EQ(GetPictureOfType(plain, 3).data, small);
    EXPECT_EQ(GetPictureOfType(plain, 3).mimeType, "image/png");
    EXPECT_EQ(statusOf("c/3.mp3"),
              "ERROR: No cover image in the folder (cover.png, folder.jpg, front.jpg)");
    EXPECT_EQ(ReadFileBytes(none), noneBefore);
}

TEST_F(CoverFromFolder, AnImageThatCannotBeScaledFailsItsFilesAndChangesNothing) {
    // Album a: text named cover.jpg; album b: a GIF larger than the size asked for (a real
    // image, but not one the scaler decodes).
    WriteFileBytes(dir.mkdir("a") + "/cover.jpg", ToBytes("this is not a JPEG"));
    Bytes gif = ToBytes("GIF89a");
    Put(gif, Bytes{0x20, 0x03, 0x20, 0x03, 0, 0, 0}); // 800 x 800
    WriteFileBytes(dir.mkdir("b") + "/cover.jpg", gif);
    const std::string a = song("a/1.mp3"), b = song("b/2.mp3");
    const Bytes aBefore = ReadFileBytes(a), bBefore = ReadFileBytes(b);
    loadAll();
    run({.maxSize = 100});
    EXPECT_EQ(statusOf("a/1.mp3"), "ERROR: the image cannot be read: " + dir.file("a/cover.jpg") +
                                       ": not a JPEG or PNG image");
    EXPECT_EQ(statusOf("b/2.mp3"), "ERROR: cannot scale the image " + dir.file("b/cover.jpg") +
                                       ": not a JPEG or PNG image");
    EXPECT_EQ(ReadFileBytes(a), aBefore);
    EXPECT_EQ(ReadFileBytes(b), bBefore);
}

TEST_F(CoverFromFolder, ThePlanShowsTheNewCoverAndASecondRunChangesNothing) {
    WriteFileBytes(dir.mkdir("a") + "/cover.jpg", EncodeJpeg(Gradient(20, 20), 90));
    const std::string file = song("a/1.mp3");
    loadAll();
    // One operation object serves both the plan and the run, so what is shown and what is written
    // come from the same options.
    const TagOperation op = CoverFromFolderOperation({});
    const std::vector<FilePlan> plans = PlanTagOperation(cat, op, allRows(ListId::v2));
    ASSERT_EQ(plans.size(), 1u);
    ASSERT_EQ(plans[0].changes.size(), 1u);
    EXPECT_EQ(plans[0].changes[0].field, "ID3v2 Picture");
    EXPECT_NE(plans[0].changes[0].newValue.find("type 3, image/jpeg"), std::string::npos);
    RunTagOperation(ctx, op, allRows(ListId::v2));
    const Bytes once = ReadFileBytes(file);
    // Planned again after the run, the embedded cover equals the folder's image, so there is
    // nothing to change.
    EXPECT_TRUE(PlanTagOperation(cat, op, allRows(ListId::v2))[0].unchanged());
    RunTagOperation(ctx, CoverFromFolderOperation({}), allRows(ListId::v2));
    EXPECT_EQ(ReadFileBytes(file), once);
}

TEST(CoverExtract, WritesCoverOnceByItsTypeAndNeverReplaces) {
    TempDir dir;
    const Bytes jpeg = EncodeJpeg(Gradient(8, 8), 90);
    WriteFileBytes(dir.file("1.mp3"), Mp3(Id3v2Tag(3, Apic23(3, "image/jpeg", "", jpeg))));
    // Nine bytes of 1 are no JPEG. They show that the picture is saved as stored, with its
    // extension taken from the MIME type.
    WriteFileBytes(dir.file("2.mp3"), Mp3(Id3v2Tag(3, Apic23(3, "image/jpeg", "", Bytes(9, 1)))));
    WriteFileBytes(dir.file("3.mp3"), Mp3(Id3v2Tag(3, Apic23(4, "image/png", "", Bytes(9, 1)))));
    const std::string other = dir.mkdir("other");
    WriteFileBytes(dir.file("other/4.mp3"),
                   Mp3(Id3v2Tag(3, Apic23(3, "image/png", "", Png(3, 3, {0, 0, 0, 255})))));

    // An empty target folder means the song's own folder, where the file is named cover plus the
    // extension.
    CoverExtraction first = ExtractFrontCover(dir.file("1.mp3"), "");
    EXPECT_EQ(first.outcome, CoverExtraction::written);
    EXPECT_EQ(first.imagePath, dir.file("cover.jpg"));
    EXPECT_EQ(ReadFileBytes(dir.file("cover.jpg")), jpeg);
    CoverExtraction second = ExtractFrontCover(dir.file("2.mp3"), "");
    // Both songs share a folder and so the name cover.jpg. The first one written stays, and the
    // second reports exists.
    EXPECT_EQ(second.outcome, CoverExtraction::exists);
    EXPECT_EQ(ReadFileBytes(dir.file("cover.jpg")), jpeg);
    EXPECT_EQ(ExtractFrontCover(dir.file("3.mp3"), "").outcome, CoverExtraction::noCover);
    EXPECT_EQ(ExtractFrontCover(dir.file("other/4.mp3"), "").imagePath, other + "/cover.png");
    // Into another folder: named after each file.
    const std::string to = dir.mkdir("covers");
    EXPECT_EQ(ExtractFrontCover(dir.file("2.mp3"), to).imagePath, to + "/2.jpg");
    EXPECT_EQ(ReadFileBytes(to + "/2.jpg"), Bytes(9, 1));
    // The six entries are three songs, cover.jpg and the folders other and covers.
    EXPECT_EQ(ListFolder(dir.path()).size(), 6u) << "no temporary file is left";
}

} // namespace
} // namespace tavrin
