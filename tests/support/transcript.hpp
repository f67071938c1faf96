#pragma once
// The texts of the dialogue as they appear on redirected standard output,
// for building the expected transcripts of whole-program runs.

#include <string>

namespace zolt::testing::transcript {

inline const std::string year_prompt = "Year(1899-2031)? ";
inline const std::string destination_prompt = "(d)isplay, (p)rinter, (f)ile? ";
inline const std::string printer_prompt = "Lpt: (1-3)? ";
inline const std::string file_prompt = "Filename.ext? ";
inline const std::string overwrite_prompt = "File exists. Overwrite(y/n)? ";
inline const std::string redo = "\r\nRedo from start\r\n? ";

// A typed line as standard output shows it once it ends.
inline std::string line(const std::string& typed) { return typed + "\r\n"; }

// The error report with its address masked (see mask_addresses).
inline std::string report(const std::string& message) {
    return "\r\n" + message + " in module ZOLT     at address XXXX:XXXX\r\n";
}

}  // namespace zolt::testing::transcript
