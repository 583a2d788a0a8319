// A matte surface: Kd comes first, so that it is the first slot of the
// renderer's block for this surface. The RSL subset's diffuse() takes the
// surface normal N itself.
surface
matte(uniform float Kd = 0.5; uniform color tint = 1)
{
	Ci = Kd * tint * Cs * diffuse();
}
