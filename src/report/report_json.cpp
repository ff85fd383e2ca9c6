/*
 * Builds the report's JSON from the inside out: the options of a question, then the question, then
 * its bank, and last one object that holds the banks. Unlike the page, it gives texts at full
 * length, figures unrounded and positions as they are stored, counting from 0.
 */
#include <nlohmann/json.hpp>

#include "report/report_output.h"

namespace {

using Json = nlohmann::ordered_json;

Json figure(const std::optional<double>& value) {
  // An empty figure still yields a value, so its key is present in every row, with null.
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::string report_json(const std::vector<BankFigures>& banks) {
  Json all = Json::array();
  for (const auto& bank : banks) {
    Json questions = Json::array();
    for (const auto& q : bank.questions) {
      Json options = Json::array();
      for (const auto& o : q.options) {
        options.push_back({{"text", o.text}, {"chosen", o.chosen}, {"correct", o.correct}});
      }
      // A braced list whose elements are all pairs starting with a string becomes an object. The
      // options are moved in, which is fine because each turn of the loop makes a new array.
      questions.push_back({{"position", q.position},
                           {"prompt", q.prompt},
                           {"attempts", q.attempts},
                           {"facility", figure(q.facility)},
                           {"discrimination", figure(q.discrimination)},
                           {"no_answer", q.no_answer},
                           {"options", std::move(options)}});
    }
    all.push_back({{"exam", bank.exam ? Json(*bank.exam) : Json(nullptr)},
                   {"exam_id", bank.exam_id.empty() ? Json(nullptr) : Json(bank.exam_id)},
                   {"bank_file", bank.bank_file ? Json(*bank.bank_file) : Json(nullptr)},
                   {"bank_sha256", bank.bank_sha256},
                   {"attempts", bank.attempts},
                   {"attempts_set_apart", bank.set_apart},
                   {"mean_percent", figure(bank.mean_percent)},
                   {"median_percent", figure(bank.median_percent)},
                   {"sd_percent", figure(bank.sd_percent)},
                   {"min_percent", figure(bank.min_percent)},
                   {"max_percent", figure(bank.max_percent)},
                   {"kr20", figure(bank.kr20)},
                   {"sem_percent", figure(bank.sem_percent)},
                   {"pass_rate", figure(bank.pass_rate)},
                   {"questions", std::move(questions)}});
  }
  const Json whole = {{"banks", std::move(all)}};
  // A text kept before texts were checked may hold bytes that are not UTF-8.
  return whole.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
