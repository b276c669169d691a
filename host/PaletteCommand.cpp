// vandrel palette: load the package, install it and list the palette.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "Command.h"
#include "RecordingInput.h"
#include "vandrel/Vandrel.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/Package.h"
#include "vandrel/platform/Palette.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel::host {

namespace {

// The options of the palette command. BitmapDir stays empty unless --bitmaps is given, and then no
// pictures are written.
struct TPaletteOptions {
  std::string Package;  // empty: the libvandrel this program runs with
  std::string BitmapDir;
};

// Any argument other than the two options is a usage error. A repeated option keeps its last
// value.
TPaletteOptions ParseOptions(const std::vector<std::string>& Args) {
  TPaletteOptions o;
  TArgs a(Args);
  while (a.More()) {
    const std::string arg = a.Next();
    if (a.Is("--bitmaps"))
      o.BitmapDir = a.Value();
    else if (a.Is("--package"))
      o.Package = a.Value();
    else
      throw EUsageError("unknown argument '" + arg + "'");
  }
  return o;
}

// ASCII upper case, used for the bitmap file names.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Unloads the package on every way out of the command.
class TLoadedPackage {
 public:
  // Loads the package on construction and unloads it on destruction. Copying is deleted so the
  // package is unloaded exactly once.
  explicit TLoadedPackage(const std::string& FileName) : FPackage(LoadPackage(FileName)) {}
  ~TLoadedPackage() { UnloadPackage(FPackage); }
  TLoadedPackage(const TLoadedPackage&) = delete;
  TLoadedPackage& operator=(const TLoadedPackage&) = delete;
  TPackage& operator*() const { return *FPackage; }

 private:
  TPackage* FPackage;
};

// The check only parses the options, so a check run touches no file.
void CheckPalette(const std::vector<std::string>& Args) {
  ParseOptions(Args);
}

int RunPalette(const std::vector<std::string>& Args) {
  const TPaletteOptions o = ParseOptions(Args);
  // With no --package, the file is the module that contains GetPackageInfoTable, which is the
  // library this code is linked into.
  const std::string file = o.Package.empty()
                               ? ModuleFileName(reinterpret_cast<const void*>(&GetPackageInfoTable))
                               : o.Package;
  if (file.empty()) throw EInOutError("cannot find the package library libvandrel");
  // The loader would wait on a FIFO for ever. A name without a folder is
  // looked for on the library path, and a missing file or a directory keeps
  // the loader's own message.
  if (file.find('/') != std::string::npos) {
    std::error_code ec;
    // Status errors are ignored here. A missing path has a type that exists() rejects, so it falls
    // through to the loader and its message.
    const std::filesystem::file_type type = std::filesystem::status(file, ec).type();
    // For example, a FIFO or a device named with a folder fails here with the not-a-regular-file
    // message instead of reaching the loader.
    if (std::filesystem::exists(std::filesystem::file_status(type)) &&
        type != std::filesystem::file_type::regular &&
        type != std::filesystem::file_type::directory)
      throw EInOutError(FileErrorText("open", file, kNotRegular));
  }

  // The package is unloaded when this object leaves scope, including when a later step throws.
  TLoadedPackage package(file);
  InstallPackage(*package);
  std::fprintf(stderr, "package %s: %s\n", file.c_str(), (*package).Description().c_str());

  if (!o.BitmapDir.empty()) {
    std::error_code ec;
    // An existing directory is not an error; only a failed creation throws.
    std::filesystem::create_directories(o.BitmapDir, ec);
    if (ec) throw EInOutError("cannot create directory " + o.BitmapDir + ": " + ec.message());
  }
  int missing = 0;
  for (const TPalettePage& page : PalettePages()) {
    std::printf("Page \"%s\"\n", page.Name.c_str());
    for (const TPaletteEntry& e : page.Entries) {
      std::printf("  %s\n", e.ComponentClass->Name.c_str());
      if (o.BitmapDir.empty()) continue;
      // The bitmap file is named after the class name in capitals, for example DIR/CLASSNAME.bmp.
      const std::string name = Upper(e.ComponentClass->Name);
      std::optional<TBitmap> picture = PaletteBitmap(e);
      if (!picture) {
        std::fprintf(stderr, "vandrel: no palette picture %s for %s\n", name.c_str(),
                     e.ComponentClass->Name.c_str());
        // A missing picture is counted and the listing continues, so every class is still printed.
        ++missing;
        continue;
      }
      const std::string path = (std::filesystem::path(o.BitmapDir) / (name + ".bmp")).string();
      picture->SaveToFile(path);
      std::fprintf(stderr, "wrote %s\n", path.c_str());
    }
  }
  // Standard output is flushed so the listing is complete before the exit code is returned.
  std::fflush(stdout);
  // One missing picture or more turns an otherwise successful run into a processing failure.
  return missing > 0 ? exProcessing : exSuccess;
}

}  // namespace

extern const TCommand PaletteCommand = {
    "palette",
    "load the package, install it and list its palette pages and classes",
    "usage: vandrel palette [--bitmaps DIR] [--package FILE]\n"
    "\n"
    "Loads the component package, runs its Register procedures and lists each\n"
    "palette page with its classes in registration order.\n"
    "\n"
    "  --bitmaps DIR   also write each palette picture to DIR/CLASSNAME.bmp\n"
    "                  (class name in capitals, 24 x 24, 4-bit BMP); DIR is\n"
    "                  created when missing\n"
    "  --package FILE  the package library to load (default: the libvandrel\n"
    "                  this program runs with)\n",
    CheckPalette,
    RunPalette,
};

}  // namespace vandrel::host
