#include "app/run_driver.h"
#include "console/process.h"

int main(int argc, char** argv)
{
  const std::vector<String> args = MakeArgumentList(argc, argv);
  return RunProcess([&args] { return RunDriver(args); });
}
