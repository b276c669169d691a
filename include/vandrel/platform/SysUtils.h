// Run-time helpers for file names and number texts: FileExists,
// ExtractFileExt, the string-to-number conversions that follow the host's
// decimal separator, float arrays from the heap, and the wording of failed
// file operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "vandrel/Export.h"

namespace vandrel {

// The decimal separator that StrToFloat and TryStrToFloat accept (default
// '.'). The host sets it from its locale; it is one process-wide setting.
VANDREL_API char DecimalSeparator();
VANDREL_API void SetDecimalSeparator(char Value);

// True when FileName names an existing regular file (directories are not
// files). Never throws.
VANDREL_API bool FileExists(const std::string& FileName);

// True when A and B are equal without regard to the case of ASCII letters
// (component, class, property and value names).
VANDREL_API bool SameText(std::string_view A, std::string_view B);

// The extension of FileName: the text from its last '.' on, the dot included,
// or "" when the last '.' lies before the last '/' or there is none.
VANDREL_API std::string ExtractFileExt(const std::string& FileName);

// Integer text: optional leading blanks, an optional sign and decimal digits,
// nothing after them; the value must fit in 32 bits. TryStrToInt answers
// false for any other text (the empty text included) and leaves Value alone.
VANDREL_API bool TryStrToInt(std::string_view S, int32_t& Value);
// As TryStrToInt; raises EConvertError "'S' is not a valid integer value".
VANDREL_API int32_t StrToInt(const std::string& S);

// Floating-point text: optional leading and trailing blanks, an optional
// sign, digits with at most one DecimalSeparator() (digits on at least one
// side of it), and an optional exponent "e" or "E" with an optional sign and
// digits. No thousands separators, no infinities or NaNs, no hexadecimal.
// Texts beyond the range of double fail; texts below it give 0 or a
// subnormal. TryStrToFloat answers false for any other text (the empty text
// included) and leaves Value alone.
VANDREL_API bool TryStrToFloat(std::string_view S, double& Value);
// As TryStrToFloat; raises EConvertError "'S' is not a valid floating point value".
VANDREL_API double StrToFloat(const std::string& S);

// Count floats from the heap, uninitialised (AllocFloats) or all 0
// (AllocZeroedFloats). Raises EOutOfMemory when they cannot be had: the
// package's one rule for a failed allocation.
VANDREL_API std::unique_ptr<float[]> AllocFloats(size_t Count);
VANDREL_API std::unique_ptr<float[]> AllocZeroedFloats(size_t Count);

// Why a file operation failed: the system's text for the error number Code
// ("No such file or directory", "Permission denied", "Is a directory"), or
// "unknown error" for 0.
VANDREL_API std::string Reason(int Code);

// The one wording of a failed file operation: Cannot <Verb> file "<FileName>".
// followed by Why, by default Reason(Code). Verb: "open", "create", "read",
// "write", ...
VANDREL_API std::string FileErrorText(std::string_view Verb, const std::string& FileName, int Code);
VANDREL_API std::string FileErrorText(std::string_view Verb, const std::string& FileName,
                                      std::string_view Why);

// A new, empty file beside FileName ("FileName.~<tag>.tmp"), created
// exclusively (a name that is taken is never opened), for a writer that
// saves FileName by renaming it there once complete: a failure or an
// abandoned writer then never leaves FileName half-written. Answers the
// file, open for binary writing, and its name in TempName; raises
// EInOutError (Cannot create file "FileName". REASON) when none can be made.
VANDREL_API std::FILE* CreateFileBeside(const std::string& FileName, std::string& TempName);

}  // namespace vandrel
