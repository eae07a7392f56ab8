// svpic to-png IN OUT.png [--key TEXT] [--with-alpha ALPHA_PICTURE]
// svpic from-png IN.png OUT.rct|OUT.rc8 [--base NAME] [--scramble --key TEXT]
//
// Names on the command line are paths; pictures are read through the same loader as the
// runtime's, with the input's folder as the picture source, so difference pictures find their
// base and X_ finds the transparency of X.
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/whole_file.h"
#include "common/sjis.h"
#include "graphics/picture_formats.h"
#include "graphics/picture_loader.h"
#include "graphics/picture_source.h"
#include "platform/message_box.h"

namespace fs = std::filesystem;
using namespace sorven;
using namespace sorven::graphics;

namespace {

// Printed to standard output by --help and to standard error after a command-line mistake, so it
// must read well in both places.
constexpr const char* kUsage =
    "usage: svpic to-png IN OUT.png [--key TEXT] [--with-alpha ALPHA_PICTURE]\n"
    "       svpic from-png IN.png OUT.rct|OUT.rc8 [--base NAME] [--scramble --key TEXT]\n"
    "       svpic --help | --version\n"
    "from-png of a PNG with transparency also writes its alpha map OUT_.rc8 beside OUT.\n";

// The command itself is positional[0], the input positional[1] and the output positional[2]; parse
// lets no other count through, so toPng and fromPng index them unchecked.
struct Options {
  std::vector<std::string> positional;
  // Keyed by the option with its dashes. An absent option has no entry, which is why callers ask
  // count() before at().
  std::map<std::string, std::string> values;  // --key, --with-alpha, --base
  bool scramble = false;
};

// Returns 2, the status for a wrong command line, while fail returns 1 for work that could not be
// done. Returning the status lets callers report and leave in one statement.
int usageError(const std::string& why) {
  std::fprintf(stderr, "svpic: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Options, or the exit status when the command line asks for help or is wrong.
std::variant<Options, int> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The comma operator prints first and then yields 0, so the variant holds an int and main ends
    // with success.
    if (arg == "--help" || arg == "-h") return std::fputs(kUsage, stdout), 0;
    if (arg == "--version") return std::puts("svpic 0.1.0"), 0;
    if (arg == "--scramble") {
      options.scramble = true;
    } else if (arg == "--key" || arg == "--with-alpha" || arg == "--base") {
      if (i + 1 >= argc) return usageError(arg + " needs a value");
      // The next argument is taken whatever it looks like: "--key --scramble" makes "--scramble"
      // the key and sets no flag. A repeated option keeps its last value.
      options.values[arg] = argv[++i];
    } else if (arg.starts_with("-")) {
      return usageError("unknown option '" + arg + "'");
    } else {
      options.positional.push_back(arg);
    }
  }
  if (options.positional.empty()) return usageError("no command");
  const std::string& command = options.positional[0];
  if (command != "to-png" && command != "from-png") return usageError("unknown command '" + command + "'");
  // Three counts the command too: "to-png A.rct A.png" gives exactly three entries.
  if (options.positional.size() != 3) return usageError(command + " takes an input and an output file");
  return options;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "svpic: %s\n", text.c_str());
  return 1;
}

// A picture file loaded the way the runtime loads it.
class PictureReader {
 public:
  // `key` is command-line text; the runtime derives the key stream from Shift-JIS.
  explicit PictureReader(const std::string& key)
      : boxes_(platform::makeHeadlessMessageBoxes(true)), key_(sjis::fromUtf8(key)) {}
  // Splits the path into a folder, which becomes the picture source, and a name looked up inside
  // it. Source, cache and loader last for one call only; the returned page belongs to the caller,
  // and null means nothing was found or loaded.
  std::unique_ptr<Page> read(const fs::path& path) {
    // A bare "BG.rct" has an empty parent path, so the current folder stands in for it.
    FolderPictureSource source(path.parent_path().empty() ? fs::path(".") : path.parent_path());
    PictureCache cache(0);
    PictureLoader loader(source, cache, *boxes_);
    loader.setKey(key_);
    std::string name = sjis::fromUtf8(path.filename().string());
    // A file present under the exact name wins; only otherwise does the loader search by its own
    // rules.
    Resolution resolved = source.exists(name) ? Resolution{true, name} : loader.resolve(name);
    return resolved.found ? loader.load(resolved.name) : nullptr;
  }

 private:
  std::unique_ptr<platform::MessageBoxes> boxes_;
  std::string key_;
};

// What the decoder passes over: a missing or oversized file, a wrong key, a short stream.
std::optional<int> refuseOrWarn(const fs::path& path, const std::string& key) {
  // An empty result means decoding may go on, perhaps after a warning; a value is the exit status
  // of a failure already reported. It runs before the read because a null page would not tell the
  // user the cause.
  std::string failure;
  std::optional<Bytes> bytes = readWholeFile(path, &failure);
  if (!bytes) return fail(failure);
  PictureFormat format = formatOfExtension(path.extension().string());
  // Dimensions are checked ahead of any decoding. By the limit in the message, 10000 x 7000 is
  // refused: each side fits, but 70,000,000 pixels exceed 2^26 = 67,108,864.
  if (std::optional<PictureInfo> info = readPictureInfo(format, *bytes);
      info && !acceptableSize(info->width, info->height))
    return fail(path.string() + " is " + std::to_string(info->width) + " x " + std::to_string(info->height) +
                " pixels, more than pictures may have (65535 a side, 2^26 pixels)");
  std::optional<EngineFileFacts> facts = inspectEngineFile(*bytes, deriveKeyStream(sjis::fromUtf8(key)));
  if (!facts) return std::nullopt;
  if (facts->truncated)
    std::fprintf(stderr, "svpic: warning: %s is truncated; decoded as far as it goes\n", path.c_str());
  else if (facts->scrambled && !facts->keyMatches)
    return fail(path.string() + " is scrambled and the key " + (key.empty() ? "is missing" : "is wrong") +
                " (the check value does not match): give the game's key with --key");
  return std::nullopt;
}

int toPng(const Options& options) {
  const std::string key = options.values.count("--key") ? options.values.at("--key") : "";
  if (std::optional<int> refused = refuseOrWarn(options.positional[1], key)) return *refused;
  PictureReader reader(key);
  auto page = reader.read(options.positional[1]);
  if (!page) return fail("cannot read a picture from " + options.positional[1]);
  std::unique_ptr<Page> alpha;
  if (options.values.count("--with-alpha")) {
    // The same reader serves both pictures, so one --key must fit both.
    alpha = reader.read(options.values.at("--with-alpha"));
    if (!alpha || !alpha->is8bit() || alpha->width != page->width || alpha->height != page->height)
      return fail("the alpha picture must be 8-bit and of the picture's size");
  }
  // Without --with-alpha the second argument is null.
  auto png = encodePng(*page, alpha.get());
  if (!png || !writeFileAtomically(options.positional[2], *png)) return fail("cannot write " + options.positional[2]);
  return 0;
}

// An 8-bit page for an RC8 file: grey pictures (alpha maps) keep their values as indices with
// the grey ramp; other pictures of at most 256 colours get a colour table in first-seen order.
std::unique_ptr<Page> toIndexed(const Page& page) {
  // Two passes: the first decides whether the whole picture is grey, the second writes indices.
  // They can't be merged, since one coloured pixel in the last row changes how the first is
  // stored.
  auto indexed = makePage(page.width, page.height, 8);
  std::map<uint32_t, uint8_t> colours;
  bool grey = true;
  for (int32_t y = 0; y < page.height && grey; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      uint32_t c = page.row32(y)[x] & 0xFFFFFF;
      // Multiplying the low byte by 0x010101 repeats it in all three channels: 0x80 gives
      // 0x808080, which matches a grey pixel, while 0x808180 does not.
      if (c != (c & 0xFF) * 0x010101u) grey = false;
    }
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      uint32_t c = page.row32(y)[x] & 0xFFFFFF;
      if (grey) {
        indexed->row(y)[x] = static_cast<uint8_t>(c);
        continue;
      }
      auto found = colours.find(c);
      if (found == colours.end()) {
        // Reached only by a colour not yet in the table, so exactly 256 colours pass and the 257th
        // returns null. This also keeps each index within uint8_t.
        if (colours.size() == 256) return nullptr;
        // The size is taken before the insertion, so the first colour gets index 0 and the last
        // possible one 255.
        found = colours.emplace(c, static_cast<uint8_t>(colours.size())).first;
        indexed->palette[found->second] = c;
      }
      indexed->row(y)[x] = found->second;
    }
  if (!grey)
    for (size_t i = colours.size(); i < 256; ++i) indexed->palette[i] = 0;
  return indexed;
}

// The engine finds the transparency of X under X_: an 8-bit map, 0 opaque to 255 clear.
int writeAlphaMap(Page& alpha, const fs::path& picture) {
  // Overwrites the caller's palette with a grey ramp, so that index and shade agree; the pixel
  // values go out as they stand.
  for (size_t i = 0; i < 256; ++i) alpha.palette[i] = static_cast<uint32_t>(i) * 0x010101u;
  fs::path map = picture;
  // For "out/BG.rct" the map becomes "out/BG_.rc8", whichever format the picture itself has.
  map.replace_filename(picture.stem().string() + "_.rc8");
  if (!writeFileAtomically(map, encodeRc8(alpha))) return fail("cannot write the alpha map " + map.string());
  std::fprintf(stderr, "svpic: the transparency went to the alpha map %s\n", map.c_str());
  return 0;
}

int fromPng(const Options& options) {
  std::string failure;
  auto bytes = readWholeFile(options.positional[1], &failure);
  if (!bytes) return fail(failure);
  auto picture = decodePng(*bytes);
  if (!picture) return fail("cannot read a PNG from " + options.positional[1]);
  const fs::path out = options.positional[2];
  // Lower-cased for the comparison only: "BG.RCT" is accepted and written under that spelling.
  const std::string extension = sjis::toLower(out.extension().string());
  const std::string key = options.values.count("--key") ? options.values.at("--key") : "";
  if (options.scramble && key.empty()) return fail("--scramble needs --key");

  Bytes file;
  if (extension == ".rc8") {
    if (options.scramble || options.values.count("--base")) return fail("RC8 pictures have no base and no scrambling");
    auto indexed = toIndexed(*picture->colour);
    if (!indexed) return fail("an RC8 picture holds at most 256 colours");
    file = encodeRc8(*indexed);
  } else if (extension == ".rct") {
    RctOptions rct;
    KeyStream keyStream = deriveKeyStream(sjis::fromUtf8(key));
    // rct keeps a pointer to keyStream, which must therefore live until encodeRct returns. A key
    // without --scramble still serves to read the base but leaves the output unscrambled.
    if (options.scramble) rct.scramble = &keyStream;
    if (options.values.count("--base")) {
      const fs::path basePath = options.values.at("--base");
      auto base = PictureReader(key).read(basePath);
      if (!base || base->bpp != 32) return fail("the base must be a full-colour picture: " + basePath.string());
      // Changes the colour page in place, so it has to come before encodeRct.
      size_t altered = markUnchanged(*picture->colour, *base);
      if (altered != 0)
        std::fprintf(stderr, "svpic: warning: %zu pure red pixels will show the base picture\n", altered);
      // Only the file name is stored, without its folder: "bg/BASE.rct" becomes "BASE.rct". To
      // read the result back, this tool looks for the base in the result's own folder.
      rct.baseName = sjis::fromUtf8(basePath.filename().string());
    }
    file = encodeRct(*picture->colour, rct);
  } else {
    return fail("the output must end in .rct or .rc8");
  }
  if (!writeFileAtomically(out, file)) return fail("cannot write " + out.string());
  // The map is written only after the picture succeeded. If the map fails, the status is 1
  // although OUT is already in place.
  return picture->alpha ? writeAlphaMap(*picture->alpha, out) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = parse(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Options& options = std::get<Options>(parsed);
  // parse admits just two commands, so anything but to-png is from-png here.
  return options.positional[0] == "to-png" ? toPng(options) : fromPng(options);
}
