// Test helper process for the store creation race. Usage: tavrin_cloudkit_store_opener FOLDER TRIALS.
// For each trial it waits for one byte on its standard input (the parent releases every helper at
// once), then opens the private database in FOLDER/trial-N, creates the zone and saves one record
// of its own. It answers one line per trial: "ok <user record name>", or "error <code>: <text>".

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "cloudkit/cloudkit_error.h"
#include "cloudkit/container.h"

namespace ck = tavrin::platform::cloudkit;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tavrin_cloudkit_store_opener FOLDER TRIALS\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const int trials = std::stoi(argv[2]);
  const ck::ZoneID zone{"TavrinSync"};
  for (int trial = 0; trial < trials; ++trial) {
    char go;
    if (::read(STDIN_FILENO, &go, 1) != 1) return 3;
    setenv("TAVRIN_CLOUDKIT_DIR", (folder / ("trial-" + std::to_string(trial))).c_str(), 1);
    try {
      auto database = ck::Container("iCloud.com.holbek.tavrin").private_database();
      database.save_zone(zone);
      ck::Record record("TavrinSyncEntity", ck::RecordID{"entity-" + std::to_string(::getpid()), zone});
      record.set("envelope", std::string("from a racing process"));
      database.modify_records({record}, {});
      std::cout << "ok " << database.user_record_name() << std::endl;
    } catch (const ck::CloudKitError& error) {
      std::cout << "error " << static_cast<int>(error.code()) << ": " << error.what() << std::endl;
    }
  }
  return 0;
}
