#pragma once
// The leaderboard panel's component: turns GameManager's rows into row objects under
// "content/grid", shows the player's own row in the colour of the "myName" text, and the player's
// stored name and high score. Its close control calls Close.
#include <string>

#include "platform/Assets.h"
#include "platform/Scene.h"

class RankPanel : public platform::Component {
 public:
  // myIndex: the player's 1-based place among the rows, or -1.
  void UpdateView(int myIndex);
  void Close();
  // The Watch control of a row: fetches the run of that row's player and shows it (WatchRunTask).
  static void WatchRow(const platform::GameObject& row);
  // Says something in the open panel's note line (a run that cannot be watched, and why).
  static void Say(const std::string& text);

 private:
  platform::GameObject* gridTrans = nullptr;
  const platform::ObjectTemplate* rankItemPrefab = nullptr;
  platform::GameObject* myName = nullptr;
  platform::GameObject* myScore = nullptr;
};
