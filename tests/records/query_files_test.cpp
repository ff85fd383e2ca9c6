// The stores' statements live in files of named queries. Each is read here
// as an administrator would read it, and run by the store's own tool against
// a store the program made: a query that names a missing column, or that the
// server cannot type, fails here and not at a candidate's desk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "command_output.h"
#include "records/spool.h"
#include "records/sqlite_db.h"
#include "records/store.h"
#include "store_fixture.h"

namespace {

// (name, text) of each query in a file: its text follows a line
// "-- name: <name>" up to the next such line.
std::vector<std::pair<std::string, std::string>> named_queries(const std::string& file) {
  std::ifstream in(std::string(QUIZ_SQL "/") + file);
  std::vector<std::pair<std::string, std::string>> queries;
  const std::string marker = "-- name: ";
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(marker)) {
      queries.emplace_back(line.substr(marker.size()), "");
    } else if (!queries.empty()) {
      queries.back().second += line + "\n";
    }
  }
  return queries;
}

std::string run_and_say_so(const std::string& command) {
  return command_output(command + " 2>&1 && echo ran");
}

}  // namespace

TEST(QueryFiles, EverySqliteQueryCompilesAgainstTheFilesTheProgramMakes) {
  FreshStore store(FreshStore::Kind::kSqlite);
  open_store(store.target(), StoreAccess::kWrite)->create_schema();
  const std::string spool = (store.folder() / "spool.sqlite").string();
  std::ofstream{spool};
  open_spool(spool);
  const std::pair<const char*, std::string> files[] = {
      {"sqlite/connection_queries.sql", store.target()},
      {"sqlite/store_queries.sql", store.target()},
      {"sqlite/spool_queries.sql", spool}};
  for (const auto& [file, database] : files) {
    const auto queries = named_queries(file);
    ASSERT_FALSE(queries.empty()) << file;
    const auto script = store.folder() / "explain.sql";
    std::ofstream out(script);
    for (const auto& [name, text] : queries) out << "EXPLAIN " << text << "\n";
    out.close();
    // EXPLAIN compiles each statement, names and all, and runs none.
    EXPECT_EQ(
        run_and_say_so("sqlite3 -bail '" + database + "' < " + script.string() + " > /dev/null"),
        "ran\n")
        << file;
  }
}

TEST(QueryFiles, EveryPostgresQueryIsTypedByTheServerAgainstTheStoreTheProgramMakes) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
  FreshStore store(FreshStore::Kind::kPostgres);
  open_store(store.target(), StoreAccess::kWrite)->create_schema();
  const auto script = std::filesystem::path(::testing::TempDir()) / "prepare.sql";
  for (const char* file : {"postgres/store_queries.sql", "postgres/exam_server_queries.sql"}) {
    const auto queries = named_queries(file);
    ASSERT_FALSE(queries.empty()) << file;
    std::ofstream out(script);
    int count = 0;
    for (const auto& [name, text] : queries) {
      const bool preparable = text.find("SELECT") != std::string::npos ||
                              text.find("INSERT") != std::string::npos ||
                              text.find("UPDATE") != std::string::npos;
      // PREPARE types every parameter as the program's unbound ones are; a
      // transaction's or a setting's statement is run as it is.
      if (preparable) {
        out << "PREPARE q" << count++ << " AS\n" << text << "\n";
      } else {
        out << text << "\n";
      }
    }
    out.close();
    EXPECT_EQ(run_and_say_so("psql -X -q -v ON_ERROR_STOP=1 -d '" + store.target() + "' -f " +
                             script.string() + " > /dev/null"),
              "ran\n")
        << file;
  }
}
