// Boost.Asio's own compiled part, built here once for every program instead of in each file
// that includes Asio (its separate-compilation mode).
#include <boost/asio/impl/src.hpp>
