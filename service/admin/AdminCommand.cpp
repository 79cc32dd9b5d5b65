/*
 * Runs one operator command against the user store and turns its outcome into an exit code.
 * AdminCommand::run looks the command up in a table, checks the number and form of its arguments,
 * and only then opens the store and calls the command's handler. Handlers print results to the
 * output stream and report a failure by throwing a Refusal, which run catches and prints as one
 * line on the error stream.
 */
#include "service/admin/AdminCommand.h"

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>

#include "service/api/LoginThrottle.h"
#include "service/api/RunVerifier.h"
#include "service/api/TokenPruner.h"
#include "service/api/UserFields.h"
#include "service/api/UserJson.h"
#include "service/http/WallClock.h"
#include "service/setup/StoreFactory.h"
#include "service/store/SqliteStore.h"

namespace service {
namespace {

using Args = std::vector<std::string>;

// A refusal that names what is wrong in one line, with the exit code that goes with it.
struct Refusal {
  // Returned by AdminCommand::run as it is; kBadUsage also makes it print the usage text.
  int code;
  std::string line;
};

Refusal badUsage(const std::string& line) { return {AdminCommand::kBadUsage, line}; }

Refusal missing(const std::string& id) { return {AdminCommand::kFailed, "no user record with id '" + id + "'"}; }

// The record as stored: score is the claim a plain update wrote, verified the best a replay proved.
std::string json(const UserRecord& user) {
  nlohmann::ordered_json out = UserJson::record(user);
  // Left out when no replay has proved a height, so a missing member differs from a verified 0.
  if (user.verified) out["verified"] = std::to_string(*user.verified);
  // Indent -1 keeps the record on one line, since top prints one object a line; the replace
  // handler puts U+FFFD for invalid UTF-8, where the default would throw.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string height(const std::optional<std::int64_t>& h) { return h ? std::to_string(*h) : "refused"; }

// One line a run: its id, the height its last replay reached ("refused" when that replay refused it),
// when it was kept and last replayed, its size, and "best" for the run of the verified best.
void printRun(const StoredRun& run, const UserRecord& user, std::ostream& out) {
  out << "run " << run.id << "  height " << height(run.height) << "  kept " << UserJson::isoTime(run.createdMs)
      << "  replayed " << UserJson::isoTime(run.checkedMs) << "  " << run.record.size() << " bytes"
      << (user.bestRun == run.id ? "  best" : "") << "\n";
}

// Replays every stored run of the user again (after a change of the game, say) and keeps the heights
// they reach now; the verified best follows. A run that no longer replays keeps no height.
int reverify(const ServiceConfig& config, Store& store, const std::string& id, std::ostream& out) {
  // Looked up first so that an unknown id is not reported as a record without runs.
  if (!store.findUser(id)) throw missing(id);
  const std::vector<StoredRun> runs = store.userRuns(id);
  if (runs.empty()) throw Refusal{AdminCommand::kFailed, "user record '" + id + "' has no stored runs"};
  RunVerifier verifier(config.verifierProgram(), RunVerifier::Limits{1, 0, config.replayCpuSeconds});
  std::optional<UserRecord> user;
  for (const StoredRun& run : runs) {
    const RunVerifier::Result result = verifier.verify(run.record);
    // No verdict was reached, so the run's stored height is left alone. The command stops here:
    // runs already rechecked keep their new heights, later ones their old.
    if (result.outcome == RunVerifier::Outcome::Failed || result.outcome == RunVerifier::Outcome::Busy)
      throw Refusal{AdminCommand::kFailed, "run " + std::to_string(run.id) + " could not be replayed: " + result.reason};
    const std::optional<std::int64_t> now =
        result.outcome == RunVerifier::Outcome::Replayed ? std::optional<std::int64_t>(result.height) : std::nullopt;
    out << "run " << run.id << "  was " << height(run.height) << "  now " << height(now);
    if (!now) out << " (" << result.reason << ")";
    // Both sides are optional: refused before and refused now counts as same, 120 before and
    // refused now as changed.
    out << (now == run.height ? "  same" : "  changed") << "\n";
    user = store.recheckRun(run.id, now, nowUtcMs());
  }
  // There was at least one run, so an empty user means that the last recheckRun returned no
  // record.
  if (!user) throw missing(id);
  out << json(*user) << "\n";
  return AdminCommand::kDone;
}

// Turns an argument into a number or throws a usage refusal. The set commands call it twice: in
// check, before the store is opened, and again in setField for the value itself.
std::int64_t count(const std::string& text, const char* what) {
  const auto n = UserFields::counter(text);
  if (!n) throw badUsage(std::string(what) + " must be a whole number from 0 to 2147483647, not '" + text + "'");
  return *n;
}

// Shared by set-score and set-diamonds; the member pointer picks the one field to fill. For
// "set-score abc 250", a is {abc, 250}, field is &UserChanges::score, and changes.score becomes
// 250 for record abc.
int setField(Store& store, const Args& a, std::ostream& out, std::optional<std::int64_t> UserChanges::*field,
             const char* what) {
  UserChanges changes;
  changes.*field = count(a[1], what);
  const auto user = store.updateUser(a[0], changes, nowUtcMs());
  // An empty result is taken as an unknown id, so no lookup is needed beforehand.
  if (!user) throw missing(a[0]);
  out << json(*user) << "\n";
  return AdminCommand::kDone;
}

struct Command {
  // Exact count after the command word. AdminCommand::run compares it first, so check and run may
  // index a[0] and a[1] without testing the size.
  std::size_t arguments;
  // Checks the arguments before the store is opened, so that a typing error touches nothing.
  std::function<void(const Args&)> check;
  std::function<int(const ServiceConfig&, Store&, const Args&, std::ostream&)> run;
};

// Built on the first call and then shared. The keys are the words AdminCommand::run looks up; a
// new entry also needs a line in usage(), which is written separately. A nullptr check becomes an
// empty function, which run skips.
const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> table = {
      {"remove",
       {1, nullptr,
        [](const ServiceConfig&, Store& store, const Args& a, std::ostream& out) {
          if (!store.deleteUser(a[0])) throw missing(a[0]);
          out << "removed user record " << a[0] << " and its access tokens\n";
          return AdminCommand::kDone;
        }}},
      {"set-score",
       {2, [](const Args& a) { count(a[1], "the score"); },
        [](const ServiceConfig&, Store& store, const Args& a, std::ostream& out) {
          return setField(store, a, out, &UserChanges::score, "the score");
        }}},
      {"set-diamonds",
       {2, [](const Args& a) { count(a[1], "the diamond count"); },
        [](const ServiceConfig&, Store& store, const Args& a, std::ostream& out) {
          return setField(store, a, out, &UserChanges::diamond, "the diamond count");
        }}},
      {"show",
       {1, nullptr,
        [](const ServiceConfig&, Store& store, const Args& a, std::ostream& out) {
          const auto user = store.findUser(a[0]);
          if (!user) throw missing(a[0]);
          out << json(*user) << "\n";
          return AdminCommand::kDone;
        }}},
      {"runs",
       {1, nullptr,
        [](const ServiceConfig&, Store& store, const Args& a, std::ostream& out) {
          const auto user = store.findUser(a[0]);
          if (!user) throw missing(a[0]);
          out << json(*user) << "\n";
          // The record is passed along so that printRun can mark the run behind the verified best.
          for (const StoredRun& run : store.userRuns(a[0])) printRun(run, *user, out);
          return AdminCommand::kDone;
        }}},
      {"reverify",
       {1, nullptr,
        [](const ServiceConfig& config, Store& store, const Args& a, std::ostream& out) {
          return reverify(config, store, a[0], out);
        }}},
      {"top",
       {1,
        [](const Args& a) {
          const auto n = UserFields::counter(a[0]);
          if (!n || *n < 1 || *n > 1000000) throw badUsage("N must be a whole number from 1 to 1000000, not '" + a[0] + "'");
        },
        [](const ServiceConfig&, Store& store, const Args& a, std::ostream& out) {
          UserQuery q;
          q.order = OrderKey::Score;
          q.descending = true;
          // check has already accepted this same text, so the optional holds a value and it fits
          // an int.
          q.limit = static_cast<int>(*UserFields::counter(a[0]));
          for (const UserRecord& user : store.queryUsers(q)) out << json(user) << "\n";
          return AdminCommand::kDone;
        }}},
      {"backup",
       {1, nullptr,
        [](const ServiceConfig&, Store& store, const Args& a, std::ostream& out) {
          if (std::filesystem::exists(a[0])) throw Refusal{AdminCommand::kFailed, a[0] + " exists; not overwritten"};
          // (backupTo refuses it again, atomically, should it appear meanwhile.)
          dynamic_cast<SqliteStore&>(store).backupTo(a[0]);
          out << "wrote a consistent copy of the store to " << a[0] << "\n";
          return AdminCommand::kDone;
        }}},
      {"prune-tokens",
       {0, nullptr,
        [](const ServiceConfig&, Store& store, const Args&, std::ostream& out) {
          out << "removed " << TokenPruner::pruneOnce(store) << " expired access tokens\n";
          return AdminCommand::kDone;
        }}},
      {"check",
       {0, nullptr,
        [](const ServiceConfig&, Store& store, const Args&, std::ostream& out) {
          const std::vector<std::string> problems = store.integrityProblems();
          if (problems.empty()) {
            out << "ok\n";
            return AdminCommand::kDone;
          }
          // The details go to the output stream before the throw; the Refusal then puts the number
          // of problems on the error stream and sets the exit code.
          for (const std::string& p : problems) out << p << "\n";
          throw Refusal{AdminCommand::kFailed, "the store failed its integrity check (" +
                                                   std::to_string(problems.size()) + " problems)"};
        }}},
  };
  return table;
}

}  // namespace

const char* AdminCommand::usage() {
  return "usage: orbit-hop-cloud --config FILE admin COMMAND\n"
         "  remove ID            remove the user record and its access tokens\n"
         "  set-score ID N       set the record's score\n"
         "  set-diamonds ID N    set the record's diamond count\n"
         "  show ID              print the record as JSON\n"
         "  runs ID              print the record, then its stored runs and their verified heights\n"
         "  reverify ID          replay the record's stored runs again and keep the heights they reach now\n"
         "  top N                print the N best records, one JSON object a line\n"
         "  backup FILE          write a consistent copy of a SQLite store (PostgreSQL: use pg_dump)\n"
         "  prune-tokens         remove expired access tokens\n"
         "  check                run the store's full integrity check\n";
}

int AdminCommand::run(const ServiceConfig& config, const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err) {
  try {
    if (args.empty()) throw badUsage("admin needs a command");
    const auto it = commands().find(args[0]);
    if (it == commands().end()) throw badUsage("no admin command '" + args[0] + "'");
    const Command& command = it->second;
    // The command word is dropped: {set-score, abc, 250} leaves {abc, 250}, the two arguments its
    // table entry asks for.
    const Args rest(args.begin() + 1, args.end());
    if (rest.size() != command.arguments)
      throw badUsage("admin " + args[0] + " takes " + std::to_string(command.arguments) + " arguments");
    if (command.check) command.check(rest);
    // Refused before the store is opened: the backup handler casts the store to SqliteStore, and a
    // failed cast would end in a std::bad_cast that tells the operator nothing useful.
    if (args[0] == "backup" && config.store == "postgresql")
      throw badUsage("admin backup copies a SQLite store; for PostgreSQL use pg_dump (pg_dump --format=custom "
                     "--file FILE DBNAME), which takes a consistent copy while the service runs");
    const std::unique_ptr<Store> store = StoreFactory::open(config);
    return command.run(config, *store, rest, out);
  } catch (const Refusal& r) {
    err << "orbit-hop-cloud: " << r.line << "\n";
    // A command that failed was typed correctly, so the usage text is kept for wrong usage.
    if (r.code == kBadUsage) err << usage();
    return r.code;
  } catch (const std::exception& e) {
    // Refusal does not derive from std::exception, so this handler gets the rest, such as errors
    // from opening or using the store; they count as failures, not as wrong usage.
    err << "orbit-hop-cloud: " << e.what() << "\n";
    return kFailed;
  }
}

}  // namespace service
