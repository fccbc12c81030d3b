// A page that tries to connect to Tallisk on 127.0.0.1:8765 with a given Origin and says
// the HTTP status it got (101 when the link is open). Exit status 0 only for 101, so shell
// tests can wait for a program they cannot link against, such as tallisk.exe under Wine.
//
// Usage: page_probe ORIGIN
#include <exception>
#include <iostream>

#include "support/peers/ws_test_client.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: page_probe ORIGIN\n";
    return 2;
  }
  try {
    tallisk::test::ws_test_client page;
    const unsigned status = page.connect(8765, argv[1]);
    std::cout << status << '\n';
    if (status == 101) page.close();
    return status == 101 ? 0 : 1;
  } catch (const std::exception& failure) {
    std::cout << "no connection: " << failure.what() << '\n';
    return 1;
  }
}
