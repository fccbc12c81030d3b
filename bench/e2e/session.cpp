#include <thread>

#include "measurements.hpp"

namespace tallisk::bench {

void bench_session::pause_out_of_step() {
  std::uniform_int_distribution<int> pause_ms(0, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
}

std::string check_and_insert_text(const std::string& part) {
  return R"({"action": "check_and_insert", "part": ")" + part + R"("})";
}

}  // namespace tallisk::bench
