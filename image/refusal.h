#pragma once
// Why a sheet is not processed: too large to take, its sprites too many or
// larger than a page. Every stage raises one of these the same way; the
// driver prints the sheet's name and the reason as one line on standard
// error, counts the sheet as failed (status 1) and goes on with the next.
// Running out of memory is std::bad_alloc, never a refusal.

#include <stdexcept>

class SheetRefusal : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
