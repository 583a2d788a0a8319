struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	float2 uv;
	};


float4 main(vertex_to_fragment IN,
			uniform float3 ___eye_position,
			uniform samplerRECT ___0_texture) : COLOR
	{
	float3 Ci=float3(0,0,0);
	float3 E=___eye_position;
	float4 ___0=texRECT(___0_texture,IN.uv);
	float3 P=___0.rgb;
	float3 I=normalize(P-___eye_position);
	float Oi=1;
	float3 e=E;
	Ci=float3(length(I),0,1);
	return(float4(Ci,Oi));
	}
