#include "ads/AdManager.h"

#include <memory>

#include "game/GameManager.h"
#include "game/UIManager.h"
#include "online/DiamondCount.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"

AdManager* AdManager::Instance = nullptr;

namespace {

// The stand-in network accepts any ids; these let a configuration without them still show videos.
const char* const kHouseAppID = "5f0c1a2b3c4d5e6f708192a3";
const char* const kHousePlacementID = "HOUSEVIDEO-0000001";
const char* const kHouseBannerPlacementID = "HOUSEADS-0000002";

constexpr int kDiamondsForClick = 2;
constexpr int kDiamondsForCompletedView = 1;

std::string setting(const char* key, const char* fallback) {
  return platform::Config::current().string(key, fallback);
}

// A run lost and waiting on the video offer is the only thing a rewarded video may pay for.
bool runWaitsForVideo() {
  return GameManager::Instance && UIManager::Instance && UIManager::Instance->ADContinuePanel &&
         !GameManager::Instance->isPlaying && UIManager::Instance->ADContinuePanel->activeSelf();
}

}  // namespace

AdManager::AdManager()
    : iosAppID("ios-app-id-not-used"),
      androidAppID(setting("androidAppID", kHouseAppID)),
      windowsAppID("windows-app-id-not-used") {}

AdManager::~AdManager() {
  if (Instance == this) Instance = nullptr;
}

void AdManager::awake() {
  gameObject().markSurviveSceneChange();
  Instance = this;
}

void AdManager::start() {
  appID = androidAppID;
  placementID = setting("placementID", kHousePlacementID);
  bannerPlacementID = setting("bannerPlacementID", kHouseBannerPlacementID);
  m_ads = std::make_unique<platform::Ads>();
  m_ads->initialise(androidAppID);
  InitHandles();
}

void AdManager::InitHandles() {
  m_ads->subscribeInitialised([this] { OnAdInitialized(); });
  m_ads->subscribeAdFinished(
      [this](const std::string& placement, const platform::AdFinishReport& report) { AdFinished(placement, report); });
  m_ads->subscribeAdPlayable([this](const std::string& placement, bool playable) { OnAdPlayable(placement, playable); });
}

void AdManager::OnAdInitialized() {
  m_ads->load(placementID);
  m_ads->load(bannerPlacementID);
}

void AdManager::OnAdPlayable(const std::string& placement, bool playable) {
  // The second placement is the launch video: shown once. The SDK fetches it again after the
  // play, and showing that one too would cover the game every few seconds.
  if (placement == bannerPlacementID && playable && !m_launchVideoShown) {
    m_launchVideoShown = true;
    m_ads->play(bannerPlacementID);
  }
}

bool AdManager::RewardedAdReady() const { return m_ads && m_ads->isAdAvailable(placementID); }

void AdManager::PlayRewardedAd() {
  if (m_ads && m_ads->isAdAvailable(placementID)) m_ads->play(placementID);
}

void AdManager::AdFinished(const std::string& placement, const platform::AdFinishReport& report) {
  // The second placement pays for nothing; its end at launch must not touch the count or a run.
  if (placement != placementID) return;
  if (!runWaitsForVideo()) {
    platform::Log::info("ads: rewarded video ended with no run waiting to continue; nothing granted");
    return;
  }
  if (report.clicked)
    Grant(kDiamondsForClick);
  else if (report.completed)
    Grant(kDiamondsForCompletedView);
  GameManager::Instance->ContinuePaid(RunRecord::Move::ContinueVideo);
}

void AdManager::Grant(int diamonds) {
  DiamondCount::Change(diamonds);
}
