#include "app/command_line.hpp"
#include "platform/process/user_output.hpp"

int main(int argc, char** argv) {
  return tallisk::run_command_line(tallisk::program_arguments(argc, argv));
}
