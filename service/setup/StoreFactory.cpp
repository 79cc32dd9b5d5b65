/*
 * Picks the Store implementation from config.store and hands the caller sole ownership of it; the
 * pool settings reach only PgStore.
 */
#include "service/setup/StoreFactory.h"

#include "service/store/PgStore.h"
#include "service/store/SqliteStore.h"

namespace service {

std::unique_ptr<Store> StoreFactory::open(const ServiceConfig& config) {
  if (config.store == "postgresql")
    return std::make_unique<PgStore>(
        config.database, PgPoolSettings{static_cast<std::size_t>(config.poolSize), static_cast<std::size_t>(config.poolMin),
                                        std::chrono::milliseconds(config.poolIdleMs),
                                        std::chrono::milliseconds(config.poolWaitMs)});
  // Any value but "postgresql" ends up here; ServiceConfig::load() lets through only "sqlite"
  // besides.
  return std::make_unique<SqliteStore>(config.database);
}

}  // namespace service
