#pragma once
// The game's bridge to the rewarded-video ad SDK: initialises it at start, loads the rewarded and
// the second placement, plays the second one as soon as it is playable, and pays for continuing a
// lost run when the rewarded video ends.
#include <memory>
#include <string>

#include "platform/Scene.h"
#include "platform/ads/Ads.h"

class AdManager : public platform::Component {
 public:
  // The one instance; set when the component wakes, cleared when it goes.
  static AdManager* Instance;

  AdManager();
  ~AdManager() override;

  void awake() override;
  void start() override;

  // Plays the rewarded video if the SDK has one ready; otherwise nothing happens.
  void PlayRewardedAd();
  // Whether a rewarded video is ready to play now (the offer's button says so when it is not).
  bool RewardedAdReady() const;

  // Read by tests and tools.
  platform::Ads* sdk() const { return m_ads.get(); }
  const std::string& rewardedPlacement() const { return placementID; }

 private:
  void InitHandles();
  void OnAdInitialized();
  void OnAdPlayable(const std::string& placement, bool playable);
  void AdFinished(const std::string& placement, const platform::AdFinishReport& report);
  // The count a finished video sets, shown at once and uploaded.
  void Grant(int diamonds);

  std::string appID;
  std::string iosAppID;
  std::string androidAppID;
  std::string windowsAppID;
  std::string placementID;
  std::string bannerPlacementID;

  std::unique_ptr<platform::Ads> m_ads;
  bool m_launchVideoShown = false;
};
