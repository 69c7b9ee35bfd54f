// Export of the printer's parameter block into a table file, and import of a table file, a data
// file or a text file into the printer (see table_format.h for the formats).
//
// Every run is modal on the GUI thread: it reads the block from the printer, asks for a file
// through ui::Ui(), tells the operator the outcome in message boxes (caption "TIP") and, for an
// import, writes the changes to the printer by difference. `owner` is the window that owns the
// boxes. Tables live in platform::TableFolder(); the chooser starts there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "params/job_parameter_fields.h"
#include "params/printer_parameters.h"

namespace velmora {

// Called after every import that reached the save step (the main window refreshes its title).
using RefreshTitleFn = std::function<void()>;

// Writes the printer's current block as table `index` (0..31) into a table file the operator
// chooses, keeping the file's other tables. The file is replaced as a whole, so a failed write
// leaves the old file as it was. True when the file was written.
bool ExportParameterTable(const void* owner, size_t index, PrinterParameters& block,
                          JobParameterFields& job);

// Loads a file the operator chooses into the printer: table `index` (0..31) of a table file, or
// the block of a data or text file. False when nothing was loaded; true once the save step ran,
// also when the save failed (the operator was told).
bool ImportParameterTable(const void* owner, size_t index, PrinterParameters& block,
                          JobParameterFields& job, const RefreshTitleFn& refreshTitle = nullptr);
bool ImportDataFile(const void* owner, const std::string& path, PrinterParameters& block,
                    JobParameterFields& job, const RefreshTitleFn& refreshTitle = nullptr);
bool ImportTextFile(const void* owner, const std::string& path, PrinterParameters& block,
                    JobParameterFields& job, const RefreshTitleFn& refreshTitle = nullptr);

// Reads at most `count` bytes from the start of the file at `path` into `buffer`; returns the
// number read, 0 when the file cannot be opened.
size_t ReadFilePrefix(uint8_t* buffer, size_t count, const std::string& path);

}  // namespace velmora
