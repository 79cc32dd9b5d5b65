#pragma once
// The leaderboard panel's component: turns GameManager's rows into row objects under
// "content/grid", shows the player's own row in the colour of the "myName" text, and the player's
// stored name and high score. Its close control calls Close.
#include "platform/Assets.h"
#include "platform/Scene.h"

class RankPanel : public platform::Component {
 public:
  // myIndex: the player's 1-based place among the rows, or -1.
  void UpdateView(int myIndex);
  void Close();

 private:
  platform::GameObject* gridTrans = nullptr;
  const platform::ObjectTemplate* rankItemPrefab = nullptr;
  platform::GameObject* myName = nullptr;
  platform::GameObject* myScore = nullptr;
};
