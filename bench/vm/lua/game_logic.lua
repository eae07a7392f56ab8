-- Mixed game logic: 64 actors in global arrays, each updated once a frame by a function that
-- moves it, wraps it at the screen edge and counts down its life, scoring in a global.
x = {}
life = {}
for k = 0, 63 do x[k] = 0; life[k] = 0 end
score = 0

local function update(k)
  x[k] = x[k] + ((k & 7) + 1)
  if x[k] >= 640 then x[k] = x[k] - 640 end
  life[k] = life[k] - 1
  if life[k] <= 0 then
    life[k] = k + 50
    score = score + k
  end
  return 0
end

local frame = 0
while frame < 20000 do
  local k = 0
  while k < 64 do
    update(k)
    k = k + 1
  end
  frame = frame + 1
end
print(score)
